/*
 * Finds which mark or handle lies under a view point by converting each mark's stored pixel
 * coordinates into view points through the model and measuring against fixed reaches. hitTest
 * walks all marks and handleAt tests only the mark it is given. Both dispatch on the mark's kind
 * with std::visit, and boxes, text labels and any other non-pin, non-arrow kind share the
 * rectangle path.
 */
#include "canvas/HitTest.h"
#include "canvas/CanvasModel.h"
#include <QLineF>
#include <cmath>

namespace {
constexpr double kHandleReach = 12;
constexpr double kPinReach = 22;
constexpr double kArrowSlack = 6;
constexpr double kBoxSlack = 6;
constexpr double kLabelSlack = 4;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Inclusive on all four edges, so a point exactly `by` outside still counts; a zero-width
// rectangle grown by 6 catches points within 6 of its line.
bool containsGrown(const QRectF& r, double by, QPointF p)
{
    const QRectF g = r.adjusted(-by, -by, by, by);
    return p.x() >= g.left() && p.x() <= g.right() && p.y() >= g.top() && p.y() <= g.bottom();
}

// Corners are tried in the order nw, ne, sw, se, so on a small rectangle the earlier corner wins:
// on a box 10 points wide, p at the middle of its top edge is 5 from both nw and ne, and nw is
// returned.
std::optional<QString> cornerAt(const QRectF& r, QPointF p)
{
    // in view points y grows upwards: the top edge on screen is maxY
    const struct {
        const char* name;
        QPointF at;
    } corners[] = {
        {"nw", {r.left(), r.bottom()}},
        {"ne", {r.right(), r.bottom()}},
        {"sw", {r.left(), r.top()}},
        {"se", {r.right(), r.top()}},
    };
    for (const auto& c : corners)
        if (distance(p, c.at) <= kHandleReach)
            return QString::fromLatin1(c.name);
    return std::nullopt;
}
} // namespace

double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    // Below this length the division below would be unstable, so the distance to a is used
    // instead.
    if (len2 < 0.01)
        return distance(p, a);
    // t is p's projection onto the line as a fraction of the segment, clamped so points beyond an
    // end measure to that end; a=(0,0), b=(10,0), p=(14,3) gives t=1.4, clamped to 1, and a
    // distance of 5 to (10,0).
    const double t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return distance(p, QPointF(a.x() + t * dx, a.y() + t * dy));
}

QRectF markViewRect(const CanvasModel& model, int x, int y, int w, int h)
{
    // Pixel rows grow downwards and view points upwards, so the rectangle's lowest pixel row y+h
    // gives its smallest view y; width and height divide by the separate horizontal and vertical
    // scales.
    return QRectF(model.pxToPt(x, y + h), QSizeF(w / model.scale(), h / model.scaleY()));
}

std::optional<QString> handleAt(const CanvasModel& model, int index, QPointF p)
{
    // An index outside the list returns no handle without reading items.
    if (index < 0 || index >= model.items.size())
        return std::nullopt;
    return std::visit(
        [&](const auto& m) -> std::optional<QString> {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, PinRecord>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, ArrowRecord>) {
                if (distance(p, model.pxToPt(m.fromX, m.fromY)) <= kHandleReach)
                    return QStringLiteral("start");
                if (distance(p, model.pxToPt(m.toX, m.toY)) <= kHandleReach)
                    return QStringLiteral("end");
                return std::nullopt;
            } else {
                return cornerAt(markViewRect(model, m.x, m.y, m.w, m.h), p);
            }
        },
        model.items[index]);
}

std::optional<int> hitTest(const CanvasModel& model, QPointF p)
{
    // From the last mark down, so where marks overlap the newest one is picked.
    for (int i = int(model.items.size()) - 1; i >= 0; --i) {
        const bool hit = std::visit(
            [&](const auto& m) -> bool {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, PinRecord>)
                    return distance(p, model.pxToPt(m.x, m.y)) <= kPinReach;
                else if constexpr (std::is_same_v<T, ArrowRecord>)
                    return segmentDistance(p, model.pxToPt(m.fromX, m.fromY), model.pxToPt(m.toX, m.toY))
                           <= m.width + kArrowSlack;
                else if constexpr (std::is_same_v<T, BoxRecord>)
                    return containsGrown(markViewRect(model, m.x, m.y, m.w, m.h), kBoxSlack, p);
                else
                    return containsGrown(markViewRect(model, m.x, m.y, m.w, m.h), kLabelSlack, p);
            },
            model.items[i]);
        if (hit)
            return i;
    }
    return std::nullopt;
}
