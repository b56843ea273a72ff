/*
 * Picks a capture display in three passes over the list, and turns a size in points into whole
 * pixels.
 */
#include "platform/DisplayChoice.h"
#include "core/Rounding.h"
#include <cmath>

std::optional<DisplayInfo> chooseCaptureDisplay(const QList<DisplayInfo>& displays, quint32 displayId, QSizeF wanted)
{
    for (const DisplayInfo& d : displays)
        if (d.id == displayId)
            return d;
    // The test is strict: 1.9 points off on each side matches, 2.0 off does not.
    for (const DisplayInfo& d : displays)
        if (std::abs(d.frame.width() - wanted.width()) < 2.0 && std::abs(d.frame.height() - wanted.height()) < 2.0)
            return d;
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first();
}

std::optional<QSize> capturePixelSize(QSizeF wanted, double pixelsPerPoint)
{
    const std::optional<int> w = roundHalfAway(wanted.width() * pixelsPerPoint);
    const std::optional<int> h = roundHalfAway(wanted.height() * pixelsPerPoint);
    // For example, 1440×900 at 2.0 gives 2880×1800; a zero or negative scale gives none.
    if (!w || !h || *w <= 0 || *h <= 0)
        return std::nullopt;
    return QSize(*w, *h);
}
