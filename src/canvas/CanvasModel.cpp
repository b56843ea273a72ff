/*
 * Keeps the canvas's marks in screenshot pixels and converts them to and from view points, using
 * the controller's scale and origin. It also gives each mark its redraw rectangle and creates
 * pins, arrows and boxes. Web-anchored pins are kept in step with the browser extension.
 * webWatches lists the pins to follow, and applyWeb moves them from reported screen positions. A
 * new pin in a browser window is sent to the controller by resolveIfBrowser. The answer comes back
 * on any thread and is posted to the main thread through weakPoster, then written in by
 * webBackfill.
 */
#include "canvas/CanvasModel.h"
#include "core/Log.h"
#include "core/Rounding.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace {
// What ocrNear returns while recognition is still running; refreshPinSigns looks for exactly this
// text.
const QString kOcrPlaceholder = QStringLiteral("OCR…");

// Normalises two corners given in any order: (10,5) and (2,9) give x 2, y 5, width 8, height 4.
QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QRectF grown(const QRectF& r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

// A JSON bool counts as itself and any nonzero number as true; strings, null and missing values
// are false.
bool isTrue(const QJsonValue& v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    return false;
}
} // namespace

// A linear scan from the front, so with duplicate ids the earliest pin wins.
int pinIndexById(const QList<ActionItem>& items, int id)
{
    for (int i = 0; i < items.size(); ++i)
        if (const auto* pin = std::get_if<PinRecord>(&items[i]); pin && pin->id == id)
            return i;
    return -1;
}

// Without a controller every conversion runs at scale 1 with origin 0, so pixels and points
// coincide apart from the flip.
double CanvasModel::scale() const
{
    return controller ? controller->sessionScale() : 1.0;
}

double CanvasModel::scaleY() const
{
    return controller ? controller->sessionScaleY() : 1.0;
}

int CanvasModel::originX() const
{
    return controller ? controller->sessionOriginX() : 0;
}

int CanvasModel::originY() const
{
    return controller ? controller->sessionOriginY() : 0;
}

// Flips y, because view points start at the bottom and pixels at the top. With height 800 and
// scale 2, the point (10, 790) becomes (20, 20).
QPoint CanvasModel::ptToPx(QPointF p) const
{
    return QPoint(roundPixel(p.x() * scale()), roundPixel((boundsSize.height() - p.y()) * scaleY()));
}

QPointF CanvasModel::pxToPt(int x, int y) const
{
    // The inverse of ptToPx without rounding: (20, 20) at height 800 and scale 2 gives (10, 790).
    return QPointF(x / scale(), boundsSize.height() - y / scaleY());
}

// The box's bottom pixel edge y+h becomes the rectangle's origin. With height 800 and scale 2, the
// box (0, 0, 20, 40) becomes a rectangle at (0, 780), 10 by 20, at the top of the view.
QRectF CanvasModel::pxRect(int x, int y, int w, int h) const
{
    return QRectF(pxToPt(x, y + h), QSizeF(w / scale(), h / scaleY()));
}

// Both pixels and global points start at the top left, so there is no flip, only division by the
// scale and the origin offset.
QPointF CanvasModel::pxToGlobal(int x, int y) const
{
    return QPointF(x / scale() + originX(), y / scaleY() + originY());
}

// Each kind gets its own margin around the mark's pixel geometry, so a partial redraw covers the
// outline and anything drawn beside it.
QRectF CanvasModel::markRect(int index) const
{
    if (index < 0 || index >= items.size())
        return QRectF();
    return std::visit(
        [this](const auto& m) -> QRectF {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, PinRecord>) {
                const QPointF c = pxToPt(m.x, m.y);
                // A pin's area is fixed in size, 640 by 360, reaching 280 left and 160 below its
                // centre and 360 right and 200 above.
                return QRectF(c.x() - 280, c.y() - 160, 640, 360);
            } else if constexpr (std::is_same_v<T, ArrowRecord>) {
                return grown(spanned(pxToPt(m.fromX, m.fromY), pxToPt(m.toX, m.toY)), 28);
            } else if constexpr (std::is_same_v<T, BoxRecord>) {
                return grown(pxRect(m.x, m.y, m.w, m.h), 20);
            } else {
                return grown(pxRect(m.x, m.y, m.w, m.h), 16);
            }
        },
        items[index]);
}

bool CanvasModel::isSpotlight(int index) const
{
    if (index < 0 || index >= items.size())
        return false;
    const auto* box = std::get_if<BoxRecord>(&items[index]);
    // A spotlight is a box whose shape is "spotlight"; any other shape or mark kind is not one.
    return box && box->shape == QStringLiteral("spotlight");
}

QRectF CanvasModel::draftBounds() const
{
    if (!draftFrom || !draftTo)
        return QRectF();
    // The 30-point margin matches kDraftMargin used while dragging, so the draft is repainted over
    // the same area.
    return grown(spanned(*draftFrom, *draftTo), 30);
}

// Each coordinate and size is rounded on its own, so edges can drift by a pixel. With fx 1.5, both
// x 3 and w 3 become 5, which puts the right edge at 10 where the exact value is 9.
void CanvasModel::rescalePixels(double fx, double fy)
{
    auto sx = [fx](int v) { return roundPixel(v * fx); };
    auto sy = [fy](int v) { return roundPixel(v * fy); };
    for (ActionItem& item : items) {
        std::visit(
            [&](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, PinRecord>) {
                    m.x = sx(m.x);
                    m.y = sy(m.y);
                } else if constexpr (std::is_same_v<T, ArrowRecord>) {
                    m.fromX = sx(m.fromX);
                    m.toX = sx(m.toX);
                    m.fromY = sy(m.fromY);
                    m.toY = sy(m.toY);
                } else {
                    m.x = sx(m.x);
                    m.w = sx(m.w);
                    m.y = sy(m.y);
                    m.h = sy(m.h);
                }
            },
            item);
    }
    // Step marks sit where their pins are, so the step crops must move with them.
    for (QPoint& p : stepMarks)
        p = QPoint(sx(p.x()), sy(p.y()));
}

// Only pins anchored to the web that also have a key are listed, each with its id, key and anchor
// offsets.
QList<WatchEntry> CanvasModel::webWatches() const
{
    QList<WatchEntry> out;
    for (const ActionItem& item : items) {
        const auto* pin = std::get_if<PinRecord>(&item);
        if (pin && pin->anchorKind == QStringLiteral("web") && pin->anchorKey)
            out.append(WatchEntry{pin->id, *pin->anchorKey, pin->anchorDX, pin->anchorDY});
    }
    return out;
}

// Entries are skipped when "ok" is not true, when id, screenX or screenY is not a number, when
// rounding yields no value, or when the pin no longer exists.
void CanvasModel::applyWeb(const QList<TrackPosition>& positions)
{
    static const char* const pageKeys[] = {"pageX", "pageY", "scrollX", "scrollY", "clientX", "clientY"};
    bool moved = false;
    for (const TrackPosition& pos : positions) {
        if (!isTrue(pos.value(QStringLiteral("ok"))))
            continue;
        const QJsonValue id = pos.value(QStringLiteral("id"));
        const QJsonValue sx = pos.value(QStringLiteral("screenX"));
        const QJsonValue sy = pos.value(QStringLiteral("screenY"));
        if (!id.isDouble() || !sx.isDouble() || !sy.isDouble())
            continue;
        // Screen points become pixels relative to the session screen: with origin 100 and scale 2,
        // screenX 150 gives 100.
        const std::optional<int> nx = roundHalfAway((sx.toDouble() - originX()) * scale());
        const std::optional<int> ny = roundHalfAway((sy.toDouble() - originY()) * scaleY());
        if (!nx || !ny)
            continue;
        // The id is truncated toward zero before rounding, so 3.9 names pin 3.
        const std::optional<int> pinId = roundHalfAway(std::trunc(id.toDouble()));
        if (!pinId)
            continue;
        const int idx = pinIndexById(items, *pinId);
        if (idx < 0)
            continue;
        // Works on a copy of the pin and writes it back whole.
        PinRecord pin = std::get<PinRecord>(items[idx]);
        if (pin.x != *nx || pin.y != *ny) {
            pin.x = *nx;
            pin.y = *ny;
            moved = true;
        }
        // Merges into the existing page info: only the listed keys that the report contains
        // overwrite, and all others stay.
        QJsonObject page = pin.pageInfo.value_or(QJsonObject());
        for (const char* key : pageKeys) {
            const QString k = QString::fromLatin1(key);
            if (pos.contains(k))
                page.insert(k, pos.value(k));
        }
        pin.pageInfo = page;
        items[idx] = pin;
    }
    // Only movement repaints; page-info changes alone do not trigger a redraw.
    if (moved)
        requestRedraw();
}

// Only pins still showing the placeholder ask again, and without a controller they get an empty
// text. A redraw is requested even when nothing changed.
void CanvasModel::refreshPinSigns()
{
    for (ActionItem& item : items) {
        auto* pin = std::get_if<PinRecord>(&item);
        if (pin && pin->ocrNearby == kOcrPlaceholder)
            pin->ocrNearby = controller ? controller->ocrNear(pin->x, pin->y, 220, 8) : QString();
    }
    requestRedraw();
}

// idx only appears in the log; the pin is found by its id. A string key makes the pin
// web-anchored, and the whole result replaces pageInfo rather than merging into it.
void CanvasModel::webBackfill(int idx, int pinId, const QJsonObject& result)
{
    // by id: marks deleted or undone before the answer arrived shift the pin's place in the list
    const int at = pinIndexById(items, pinId);
    auto* pin = at >= 0 ? std::get_if<PinRecord>(&items[at]) : nullptr;
    if (!pin) {
        quillfenLog(QStringLiteral("tavu-bridge backfill: SKIP idx=%1 pinId=%2 items=%3").arg(idx).arg(pinId).arg(items.size()));
        return;
    }
    const QJsonValue key = result.value(QStringLiteral("key"));
    if (key.isString()) {
        pin->anchorKind = QStringLiteral("web");
        pin->anchorKey = key.toString();
    }
    pin->pageInfo = result;
    QString shown;
    if (key.isString())
        shown = key.toString();
    else if (key.isUndefined())
        shown = QStringLiteral("nil");
    else
        shown = QString::fromUtf8(QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    quillfenLog(QStringLiteral("tavu-bridge backfill: OK pin %1 key=%2").arg(pinId).arg(logSafe(shown)));
}

// Takes nextId without advancing it, so every caller must increment nextId after appending the
// pin.
PinRecord CanvasModel::makePin(QPoint px, const std::optional<WindowCandidate>& win) const
{
    PinRecord pin(nextId, px.x(), px.y(), controller ? controller->ocrNear(px.x(), px.y(), 220, 8) : QString());
    if (win) {
        pin.windowOwner = win->owner;
        pin.windowTitle = win->title;
        pin.windowFrame = win->frame;
    }
    pin.pinType = pinType;
    return pin;
}

// The global point is rounded from pixels and offset by the origin: with scale 2, pin.x 101 gives
// 51 plus originX. The completion only posts work, since it may run off the main thread. An empty
// result is dropped, and a canvas gone by then only logs a skip.
void CanvasModel::resolveIfBrowser(int idx, const PinRecord& pin, const std::optional<WindowCandidate>& win)
{
    if (!controller || !win || !controller->ownerIsBrowser(win->owner))
        return;
    const double s = scale();
    const int gx = originX() + roundPixel(pin.x / s);
    const int gy = originY() + roundPixel(pin.y / scaleY());
    const int pinId = pin.id;
    controller->resolvePin(pin.x, pin.y, s, gx, gy, win->frame, originX(), originY(),
                           [post = weakPoster(), idx, pinId](std::optional<QJsonObject> result) {
                               if (!result)
                                   return;
                               post([idx, pinId, r = *result](CanvasModel* canvas) {
                                   if (canvas)
                                       canvas->webBackfill(idx, pinId, r);
                                   else
                                       quillfenLog(QStringLiteral("tavu-bridge backfill: SKIP idx=%1 pinId=%2 items=-1")
                                                       .arg(idx).arg(pinId));
                               });
                           });
}

// Stores both ends in pixels with the current colour and width, and selects the new arrow.
void CanvasModel::addArrow(QPointF from, QPointF to)
{
    const QPoint a = ptToPx(from);
    const QPoint b = ptToPx(to);
    items.append(ArrowRecord{nextId, a.x(), a.y(), b.x(), b.y(), curColor, curWidth});
    nextId += 1;
    selectedIndex = int(items.size()) - 1;
    requestRedraw();
}

// Corners are normalised to a top-left origin and a non-negative size; callers handle selection
// and redraw.
int CanvasModel::appendBox(QPointF from, QPointF to, const QString& shape)
{
    const QPoint a = ptToPx(from);
    const QPoint b = ptToPx(to);
    items.append(BoxRecord{nextId, std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                           std::abs(b.y() - a.y()), curColor, curWidth, shape, std::nullopt});
    nextId += 1;
    return int(items.size()) - 1;
}

void CanvasModel::debugAddBox(QPointF from, QPointF to, const QString& shape)
{
    appendBox(from, to, shape);
    requestRedraw();
}

// Unlike addPin, this neither selects the pin nor records a step mark nor opens the note editor,
// and it records the anchor at once rather than later.
void CanvasModel::debugAddPin(QPointF p)
{
    const QPoint px = ptToPx(p);
    const std::optional<WindowCandidate> win = controller ? controller->windowAt(px.x(), px.y()) : std::nullopt;
    const PinRecord pin = makePin(px, win);
    items.append(pin);
    nextId += 1;
    const int idx = int(items.size()) - 1;
    resolveIfBrowser(idx, pin, win);
    rememberAnchor(pin.id, pin.x, pin.y, win);
    requestRedraw();
}
