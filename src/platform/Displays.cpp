/*
 * Half-open frames, so a point on a shared edge belongs to the right or lower screen.
 */
#include "platform/Displays.h"

std::optional<DisplayInfo> Displays::screenAt(QPointF p) const
{
    for (const DisplayInfo& d : screens()) {
        const QRectF& f = d.frame;
        if (p.x() >= f.left() && p.x() < f.left() + f.width() && p.y() >= f.top() && p.y() < f.top() + f.height())
            return d;
    }
    return std::nullopt;
}
