/*
 * Places the note editor and sizes new labels by clamping values in view points.
 */
#include "canvas/NoteEditorGeometry.h"
#include "core/Rounding.h"
#include <algorithm>

namespace noteEditor {

QPointF origin(QSizeF canvas, QPointF p)
{
    // For example, on a canvas 1000 points wide with p.x at 900, x = min(712, 914) = 712, so the
    // editor stays 8 points from the right edge.
    const double x = std::min(std::max(canvas.width() - (kWidth + 8), 8.0), std::max(p.x() + 14, 8.0));
    const double y = std::min(std::max(canvas.height() - (kHeight + 8), 96.0), std::max(p.y() - kHeight, 96.0));
    return QPointF(x, y);
}

QSize labelSizePx(int characters, double scale, double scaleY)
{
    const double width = std::min(std::max(9.0 * characters + 16, 48.0), 320.0);
    return QSize(roundPixel(width * scale), roundPixel(26 * scaleY));
}

} // namespace noteEditor
