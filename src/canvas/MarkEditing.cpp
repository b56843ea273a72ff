/*
 * Turns pointer gestures into new mark values. Each function copies the mark and changes the copy
 * for its kind through std::visit. It then converts view-point offsets or positions back into
 * whole pixels with the model's two scales. Rectangle resizing goes through resizeRect, which
 * works in view points and rounds only at the end.
 */
#include "canvas/MarkEditing.h"
#include "canvas/CanvasModel.h"
#include "canvas/HitTest.h"
#include "core/Rounding.h"
#include <cmath>

namespace {
constexpr double kMinSidePt = 4;
constexpr int kMinSidePx = 4;
constexpr double kClickTravel = 7;

template <typename R>
void resizeRect(const CanvasModel& model, R& r, const QString& handle, QPointF p)
{
    const QRectF rect = markViewRect(model, r.x, r.y, r.w, r.h);
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    QPointF fixed(minX, maxY);   // "se" and anything unknown keep the top left on screen
    // Each handle keeps the diagonally opposite corner in place; with maxY the top on screen, "nw"
    // keeps (maxX, minY), the bottom right.
    if (handle == QLatin1String("nw"))
        fixed = QPointF(maxX, minY);
    else if (handle == QLatin1String("ne"))
        fixed = QPointF(minX, minY);
    else if (handle == QLatin1String("sw"))
        fixed = QPointF(maxX, maxY);
    // The rectangle spans from the kept corner to p in whichever direction p lies, so dragging
    // past that corner flips it: kept x 100 and p.x 97 give left 97 and width max(3, 4) = 4.
    const QRectF next(std::min(fixed.x(), p.x()), std::min(fixed.y(), p.y()),
                      std::max(std::abs(p.x() - fixed.x()), kMinSidePt), std::max(std::abs(p.y() - fixed.y()), kMinSidePt));
    // The two opposite corners are converted separately; the min and abs below give a correct
    // stored rectangle whichever order the y flip puts them in.
    const QPoint a = model.ptToPx(QPointF(next.left(), next.bottom()));
    const QPoint b = model.ptToPx(QPointF(next.right(), next.top()));
    r.x = std::min(a.x(), b.x());
    r.y = std::min(a.y(), b.y());
    // At scales below 1, four points can round to fewer than four pixels, so the pixel floor is
    // applied again here.
    r.w = std::max(std::abs(b.x() - a.x()), kMinSidePx);
    r.h = std::max(std::abs(b.y() - a.y()), kMinSidePx);
}
} // namespace

ActionItem movedMark(const CanvasModel& model, const ActionItem& m, QPointF d)
{
    // y is negated because view points grow upwards and pixels downwards: d=(1.5, 2) at scale 2
    // gives dx 3 and dy -4.
    const int dx = roundPixel(d.x() * model.scale());
    const int dy = roundPixel(-d.y() * model.scaleY());
    ActionItem out = m;
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, ArrowRecord>) {
                r.fromX += dx;
                r.fromY += dy;
                r.toX += dx;
                r.toY += dy;
            } else {
                r.x += dx;
                r.y += dy;
                if constexpr (std::is_same_v<T, PinRecord>) {
                    r.anchorDX += d.x();
                    r.anchorDY -= d.y();
                }
            }
        },
        out);
    return out;
}

ActionItem resizedMark(const CanvasModel& model, const ActionItem& m, const QString& handle, QPointF p)
{
    ActionItem out = m;
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, ArrowRecord>) {
                // The handle takes p itself rather than an offset, so that end lands under the
                // pointer.
                const QPoint q = model.ptToPx(p);
                if (handle == QLatin1String("start")) {
                    r.fromX = q.x();
                    r.fromY = q.y();
                } else {
                    r.toX = q.x();
                    r.toY = q.y();
                }
            } else if constexpr (std::is_same_v<T, BoxRecord> || std::is_same_v<T, TextRecord>) {
                resizeRect(model, r, handle, p);
            }
        },
        out);
    return out;
}

bool isClickNotDrag(QPointF a, QPointF b, double scale)
{
    // A 3-point move at scale 2 measures 6 and stays a click; at scale 2.5 it measures 7.5 and is
    // a drag.
    return std::hypot(a.x() - b.x(), a.y() - b.y()) * scale < kClickTravel;
}
