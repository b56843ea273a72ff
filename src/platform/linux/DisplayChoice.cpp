/*
 * Same three steps as chooseCaptureDisplay: exact id, then a size within 2 points on both sides,
 * then the first display; none only for an empty list.
 */
#include "platform/linux/DisplayChoice.h"
#include <cmath>

std::optional<DisplayInfo> chooseDisplay(const QList<DisplayInfo>& displays, quint32 displayId, QSizeF wanted)
{
    for (const DisplayInfo& d : displays) {
        if (d.id == displayId)
            return d;
    }
    for (const DisplayInfo& d : displays) {
        if (std::abs(d.frame.width() - wanted.width()) < 2.0 && std::abs(d.frame.height() - wanted.height()) < 2.0)
            return d;
    }
    if (displays.isEmpty())
        return std::nullopt;
    return displays.first();
}
