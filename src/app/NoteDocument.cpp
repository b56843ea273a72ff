/*
 * Turns a session's annotations and context into the JSON note. buildNoteDocument sorts the action
 * items into pins, arrows, boxes and labels and serialises each with its own helper. It then adds
 * app, screen and window blocks, counts and session metadata from the NoteContext. Pins also read
 * the context, for late recognised text and a window-relative position. freeFileName picks an
 * output name that does not collide.
 */
#include "app/NoteDocument.h"
#include "core/Rounding.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace {

QJsonValue textOrNull(const std::optional<QString>& text)
{
    // Absent values become JSON null rather than a missing key, so every key in the app block and
    // the window title are always present.
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

bool isFrame(const std::optional<QList<int>>& frame)
{
    // A frame is x, y, width, height; a list of any other length counts as no frame.
    return frame && frame->size() == 4;
}

QJsonArray intArray(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

} // namespace

QString ocrPlaceholder()
{
    return QStringLiteral("OCR\u2026");
}

QString isoUtcText(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

double durationSeconds(const QDateTime& from, const QDateTime& to)
{
    // For example, 12 345 ms between the two moments gives 12.3 s; a "to" earlier than "from"
    // gives a negative value.
    return roundDecimals(static_cast<double>(from.msecsTo(to)) / 1000.0, 1);
}

std::optional<std::pair<double, double>> normalisedWindowPosition(int x, int y,
    const std::optional<QList<int>>& pinFrame, const std::optional<QList<int>>& sessionFrame,
    double scale, double scaleY)
{
    // The pin's frame wins only when it has four values; a malformed pin frame falls back to the
    // session's.
    const std::optional<QList<int>>& frame = isFrame(pinFrame) ? pinFrame : sessionFrame;
    if (!isFrame(frame))
        return std::nullopt;
    const QList<int>& f = *frame;
    const double s = scale;
    const double t = scaleY == 0 ? scale : scaleY;
    // The frame is scaled into the pin's pixel space. For example, x 300, frame [100, 50, 400,
    // 200] and scale 2 give (300 − 200) / 800 = 0.125. With y 250 and a scaleY of 0, t is 2,
    // giving (250 − 100) / 400 = 0.375.
    const double nx = (x - f[0] * s) / (f[2] * s);
    const double ny = (y - f[1] * t) / (f[3] * t);
    // An empty frame has no inside to be relative to.
    if (!std::isfinite(nx) || !std::isfinite(ny))
        return std::nullopt;
    // Points outside the frame give values below 0 or above 1; they are not clamped.
    return std::make_pair(roundDecimals(nx, 3), roundDecimals(ny, 3));
}

QJsonObject pinJson(const PinRecord& pin, const NoteContext& ctx)
{
    QJsonObject o;
    o.insert("id", pin.id);
    o.insert("x_px", pin.x);
    o.insert("y_px", pin.y);
    // A pin placed before recognition delivered still waits for its text; the end-of-session recognition
    // fills it now. The placeholder is only ever shown: a pin whose recognition has not finished has no text.
    QString nearby = pin.ocrNearby;
    if (nearby == ocrPlaceholder() || nearby.isEmpty())
        nearby = ctx.ocrNear(pin.x, pin.y);
    // An ocrNear built on ocrNearText answers with the placeholder before recognition has
    // delivered, and that answer is cleared here.
    if (nearby == ocrPlaceholder())
        nearby.clear();
    o.insert("ocr_nearby", nearby);
    o.insert("pin_type", pin.pinType);
    o.insert("status", pin.status);
    if (pin.note)
        o.insert("note", *pin.note);
    if (pin.windowOwner)
        o.insert("window", QJsonObject{{"owner", *pin.windowOwner}, {"title", pin.windowTitle.value_or(QString())}});
    // The two keys are written together or skipped together when no position results.
    if (auto pos = normalisedWindowPosition(pin.x, pin.y, pin.windowFrame, ctx.windowInfo.framePx, ctx.scale,
                                            ctx.scaleY)) {
        o.insert("window_nx", pos->first);
        o.insert("window_ny", pos->second);
    }
    if (pin.pageInfo)
        o.insert("page", *pin.pageInfo);
    // Offsets are rounded to one decimal, e.g. 3.14 becomes 3.1.
    QJsonObject anchor{{"kind", pin.anchorKind},
                       {"dx", roundDecimals(pin.anchorDX, 1)},
                       {"dy", roundDecimals(pin.anchorDY, 1)}};
    if (pin.anchorKey)
        anchor.insert("key", *pin.anchorKey);
    if (pin.anchorNote)
        anchor.insert("scroll_tracking", *pin.anchorNote);
    o.insert("anchor", anchor);
    return o;
}

QJsonObject arrowJson(const ArrowRecord& a)
{
    return QJsonObject{{"id", a.id},
                       {"from_px", intArray({a.fromX, a.fromY})},
                       {"to_px", intArray({a.toX, a.toY})},
                       {"color", a.color},
                       {"width", a.width}};
}

QJsonObject boxJson(const BoxRecord& b)
{
    QJsonObject o{{"id", b.id},
                  {"rect_px", intArray({b.x, b.y, b.w, b.h})},
                  {"color", b.color},
                  {"width", b.width},
                  {"shape", b.shape}};
    if (b.note)
        o.insert("note", *b.note);
    return o;
}

QJsonObject labelJson(const TextRecord& t)
{
    return QJsonObject{{"id", t.id}, {"x_px", t.x}, {"y_px", t.y}, {"w_px", t.w},
                       {"h_px", t.h}, {"text", t.text}, {"color", t.color}};
}

QJsonObject buildNoteDocument(const QList<ActionItem>& items, const NoteContext& ctx)
{
    QJsonArray pins, arrows, boxes, labels;
    // Each list keeps the order of the items; items of any other kind are skipped.
    for (const ActionItem& item : items) {
        if (auto p = std::get_if<PinRecord>(&item))
            pins.append(pinJson(*p, ctx));
        else if (auto a = std::get_if<ArrowRecord>(&item))
            arrows.append(arrowJson(*a));
        else if (auto b = std::get_if<BoxRecord>(&item))
            boxes.append(boxJson(*b));
        else if (auto t = std::get_if<TextRecord>(&item))
            labels.append(labelJson(*t));
    }

    QJsonObject app{{"pid", QJsonValue(static_cast<qint64>(ctx.appInfo.pid))},
                    {"bundle_id", textOrNull(ctx.appInfo.bundleId)},
                    {"name", textOrNull(ctx.appInfo.name)},
                    {"path", textOrNull(ctx.appInfo.path)}};
    QJsonObject screen{{"width_px", ctx.imgW},    {"height_px", ctx.imgH}, {"point_w", ctx.screenW},
                       {"point_h", ctx.screenH},  {"scale", ctx.scale},    {"scale_x", ctx.scale},
                       {"scale_y", ctx.scaleY}};
    QJsonObject window{{"title", textOrNull(ctx.windowInfo.title)}};
    // A missing or malformed frame is written as null, never as a partial array.
    if (isFrame(ctx.windowInfo.framePx)) {
        const QList<int>& f = *ctx.windowInfo.framePx;
        window.insert("frame_px", intArray({f[0], f[1], f[2], f[3]}));
    } else {
        window.insert("frame_px", QJsonValue(QJsonValue::Null));
    }

    QJsonObject o;
    o.insert("schema", "quillfen-desktop-v1");
    o.insert("tool", "quillfen");
    o.insert("schema_compat", "tavu-desktop-v1");
    o.insert("ts", isoUtcText(ctx.now));
    o.insert("duration_s", durationSeconds(ctx.sessionStart, ctx.now));
    o.insert("machine", ctx.machine);
    o.insert("user", ctx.user);
    o.insert("app", app);
    o.insert("screen", screen);
    o.insert("window", window);
    o.insert("pins", pins);
    o.insert("arrows", arrows);
    o.insert("boxes", boxes);
    o.insert("labels", labels);
    o.insert("pin_count", pins.size());
    o.insert("arrow_count", arrows.size());
    o.insert("box_count", boxes.size());
    o.insert("label_count", labels.size());
    // Only the file name is kept, e.g. /x/shots/a.png gives a.png.
    o.insert("screenshot", ctx.shotURL ? QJsonValue(QFileInfo(*ctx.shotURL).fileName())
                                       : QJsonValue(QJsonValue::Null));
    o.insert("screen_capture_ok", ctx.hasShot);
    o.insert("live", ctx.live);
    o.insert("project", ctx.project);
    o.insert("redacted", ctx.redacted);
    o.insert("handoff_rules", ctx.handoffRules);
    return o;
}

QString freeFileName(const QString& dir, const QString& stem, const QString& ext)
{
    const QDir d(dir);
    // A dangling symlink fails QFileInfo::exists but still blocks the name, so it counts as taken.
    const auto taken = [&d](const QString& name) {
        const QFileInfo fi(d.filePath(name));
        return fi.exists() || fi.isSymLink();
    };
    QString name = stem + ext;
    // For example, with note.json and note-2.json taken, the result is note-3.json; numbering
    // starts at 2.
    for (int n = 2; taken(name); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + ext;
    return name;
}
