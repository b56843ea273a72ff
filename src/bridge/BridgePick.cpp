// Choosing the one extension answer that belongs to the browser window under the pin.
#include "bridge/BridgeServer.h"
#include "core/Log.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace {
// The keys copied from the chosen answer into the returned page info. Any key the answer lacks is
// stored as null, so every result carries all fourteen keys.
const char* const kPageKeys[] = {"url",       "title",     "clientX", "clientY", "pageX", "pageY", "scrollY",
                                 "viewportW", "viewportH", "key",     "field",   "value", "text",  "dpr"};

// The text form of an answer's value in the log lines; "nil" when the key is absent.
QString textOf(const QJsonObject& answer, const char* key)
{
    const QJsonValue v = answer.value(QLatin1String(key));
    switch (v.type()) {
    case QJsonValue::Undefined: return QStringLiteral("nil");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers are printed with 17 significant digits, so the log shows the value exactly as
    // received rather than a rounded form.
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("nil");
}

// A hit answer paired with the screen rectangle of its window, as the page script reported it:
// top-left corner (x, y) and outer size (w, h).
struct Candidate {
    QJsonObject answer;
    double x, y, w, h;
};
} // namespace

std::optional<QJsonObject> BridgeServer::pickBest(const QList<QJsonObject>& answers, int pinGx, int pinGy,
                                                  const std::optional<QList<int>>& windowFrame, int cgX, int cgY,
                                                  const std::function<void(const QString&)>& log)
{
    const double gx = pinGx;
    const double gy = pinGy;
    int hits = 0;
    QList<Candidate> candidates;
    for (const QJsonObject& a : answers) {
        // Only an answer whose "hit" is exactly JSON true counts. A string "true" or the number 1
        // is skipped and is not added to hits.
        if (a.value(QStringLiteral("hit")) != QJsonValue(true))
            continue;
        ++hits;
        const QJsonValue fx = a.value(QStringLiteral("winScreenX")), fy = a.value(QStringLiteral("winScreenY"));
        const QJsonValue fw = a.value(QStringLiteral("outerW")), fh = a.value(QStringLiteral("outerH"));
        // All four window fields must be numbers. An answer missing any of them is logged and left
        // out, but it stays counted in hits.
        if (!fx.isDouble() || !fy.isDouble() || !fw.isDouble() || !fh.isDouble()) {
            log(QStringLiteral("tavu-bridge pick: hit answer missing win fields: url=%1").arg(logSafeAddress(textOf(a, "url"))));
            continue;
        }
        const Candidate c{a, fx.toDouble(), fy.toDouble(), fw.toDouble(), fh.toDouble()};
        // The test includes the edges on both sides. For example, a window with x=100 and w=800
        // accepts any pin gx from 100 through 900.
        if (c.x <= gx && gx <= c.x + c.w && c.y <= gy && gy <= c.y + c.h) {
            candidates.append(c);
        } else {
            log(QStringLiteral("tavu-bridge pick: pin(gx=%1,gy=%2) outside js win [%3,%4 %5x%6] url=%7")
                    .arg(pinGx)
                    .arg(pinGy)
                    .arg(c.x, 0, 'f', 0)
                    .arg(c.y, 0, 'f', 0)
                    .arg(c.w, 0, 'f', 0)
                    .arg(c.h, 0, 'f', 0)
                    .arg(logSafeAddress(textOf(a, "url"))));
        }
    }
    // No answer whose window holds the pin gives no result, even when some answers reported a hit.
    if (candidates.isEmpty())
        return std::nullopt;

    QList<Candidate> pool;
    for (const Candidate& c : candidates) {
        // Only the exact string "visible" passes. A missing or differently spelled visibility
        // counts as hidden.
        if (c.answer.value(QStringLiteral("visibility")) == QJsonValue(QStringLiteral("visible")))
            pool.append(c);
    }
    if (!pool.isEmpty()) {
        const qsizetype dropped = candidates.size() - pool.size();
        if (dropped > 0)
            log(QStringLiteral("tavu-bridge pick: dropped %1 hidden answer(s) by visibility, %2 left")
                    .arg(dropped)
                    .arg(pool.size()));
    } else {
        // When none is visible, all containing answers are kept. A window that is hidden but holds
        // the pin still beats returning nothing.
        pool = candidates;
        log(QStringLiteral("tavu-bridge pick: no visible answer among %1 — fallback geometry-only").arg(candidates.size()));
    }

    // The frame is used only with exactly four values: offset f[0], f[1] shifted by cgX, cgY, and
    // size f[2], f[3]. Each candidate's distance is measured between the two centres. Example:
    // frame [0,0,1000,800] with cg 0 has centre (500,400); a candidate at x=100, y=50, w=800,
    // h=700 has the same centre, so its distance is 0.
    const bool useFrame = windowFrame && windowFrame->size() == 4;
    qsizetype best = 0;
    double bestDistance = 0;
    for (qsizetype i = 0; i < pool.size(); ++i) {
        double distance = 0;
        if (useFrame) {
            const QList<int>& f = *windowFrame;
            const double cx = pool[i].x + pool[i].w * 0.5 - (f[0] + cgX + f[2] * 0.5);
            const double cy = pool[i].y + pool[i].h * 0.5 - (f[1] + cgY + f[3] * 0.5);
            distance = std::hypot(cx, cy);
        }
        // The first entry seeds the best. The strict comparison makes ties keep the earlier
        // answer. Without a frame every distance is 0, so the first answer in the pool wins.
        if (i == 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    const QJsonObject& chosen = pool[best].answer;
    // "pool" reports how many answers contained the pin. "vis" reports how many were left after
    // the visibility step, which equals that count when the fallback ran.
    log(QStringLiteral("tavu-bridge pick: END hits=%1 pool=%2 vis=%3 bestKey=%4 url=%5")
            .arg(hits)
            .arg(candidates.size())
            .arg(pool.size())
            .arg(logSafe(textOf(chosen, "key")), logSafeAddress(textOf(chosen, "url"))));

    QJsonObject info;
    for (const char* key : kPageKeys) {
        const QJsonValue v = chosen.value(QLatin1String(key));
        // An absent key is written as an explicit null, so readers can rely on every key being
        // present.
        info.insert(QLatin1String(key), v.isUndefined() ? QJsonValue(QJsonValue::Null) : v);
    }
    return info;
}
