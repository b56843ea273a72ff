/*
 * Maps a stored pin back onto a live window. The pin's fractional place inside its recorded window
 * is applied to the first matching window in the list, shifted to the screen's origin and scaled
 * to capture pixels. Window positions and sizes are rounded half away from zero first. A rounding
 * that fails skips that window, while a failure on the final point ends the search with none.
 */
#include "agent/PinWindowMap.h"
#include "core/Rounding.h"

namespace {
// Non-string values read as empty, the same as a missing key.
QString textOf(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : QString();
}

std::optional<qint64> rounded(const std::optional<double>& v)
{
    return v ? roundHalfAway64(*v) : std::nullopt;
}
} // namespace

std::optional<QPoint> pinOnCurrentWindow(const QJsonObject& pin, const QRectF& screenFrame, double scale,
                                         const QList<WindowEntry>& windows)
{
    const QJsonValue nxValue = pin.value(QStringLiteral("window_nx"));
    const QJsonValue nyValue = pin.value(QStringLiteral("window_ny"));
    const QJsonValue windowValue = pin.value(QStringLiteral("window"));
    if (!nxValue.isDouble() || !nyValue.isDouble() || !windowValue.isObject())
        return std::nullopt;
    const QString owner = textOf(windowValue.toObject(), QStringLiteral("owner"));
    const QString title = textOf(windowValue.toObject(), QStringLiteral("title"));
    // With both owner and title empty, every window would match, so the pin is given up instead.
    if (owner.isEmpty() && title.isEmpty())
        return std::nullopt;
    // The frame's values are truncated toward zero, not rounded like the window's.
    const qint64 left = static_cast<qint64>(screenFrame.x());
    const qint64 top = static_cast<qint64>(screenFrame.y());
    const qint64 screenW = static_cast<qint64>(screenFrame.width());
    const qint64 screenH = static_cast<qint64>(screenFrame.height());
    for (const WindowEntry& w : windows) {
        // Only layer 0 windows count; a missing layer is treated as -1 and skipped.
        if (w.layer.value_or(-1) != 0)
            continue;
        const auto X = rounded(w.x), Y = rounded(w.y), W = rounded(w.width), H = rounded(w.height);
        // Windows 40 points or smaller on either side are skipped.
        if (!X || !Y || !W || !H || *W <= 40 || *H <= 40)
            continue;
        // An empty owner or title in the pin matches any window; a set one must equal the window's
        // exactly.
        if (!owner.isEmpty() && w.owner.value_or(QString()) != owner)
            continue;
        if (!title.isEmpty() && w.title.value_or(QString()) != title)
            continue;
        const qint64 x = *X - left, y = *Y - top;
        // Keeps windows that overlap the screen by at least a point; a window whose x + W is 0
        // lies wholly to the left.
        if (x >= screenW || y >= screenH || x + *W < 1 || y + *H < 1)
            continue;
        // Example: window x 100 with width 400, nx 0.25 and scale 2 gives (100 + 100) * 2 = 400
        // pixels.
        const double px = (x + *W * nxValue.toDouble()) * scale;
        const double py = (y + *H * nyValue.toDouble()) * scale;
        const std::optional<int> ix = roundHalfAway(px), iy = roundHalfAway(py);
        // Once a window has matched, a failed rounding returns none rather than trying later
        // windows.
        if (!ix || !iy)
            return std::nullopt;
        return QPoint(*ix, *iy);
    }
    return std::nullopt;
}
