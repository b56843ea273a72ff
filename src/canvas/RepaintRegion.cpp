/*
 * Works out the view rectangle a repaint must cover when pin squares or callouts changed place.
 * calloutChangeRect pairs each painted obstacle with the current one at the same index, grows each
 * in view points, and unites every pair that differs. redrawRectWithCallouts plans the callouts
 * afresh and compares them with the model's labelObstacles, the obstacles of the last painted
 * pass.
 */
#include "canvas/RepaintRegion.h"
#include "canvas/CanvasModel.h"

namespace {

// A pin square is 12 pixels from its centre; the glyph with selection ring and handles reaches 21 points,
// and strokes add a little.
constexpr double kSquareGrowth = 14;
// Margin for callout rectangles, and for obstacles past the pin squares, to cover antialiased
// stroke edges.
constexpr double kStrokeMargin = 2;

QRectF viewOf(const CanvasModel& model, const QRectF& px, double grow)
{
    return viewRectFromPx(model, px.x(), px.y(), px.width(), px.height()).adjusted(-grow, -grow, grow, grow);
}

// While nothing has been collected the union simply starts from b.
QRectF unite(const QRectF& a, const QRectF& b)
{
    return a.isNull() ? b : a.united(b);
}

} // namespace

QRectF calloutChangeRect(const CanvasModel& model, const QList<QRectF>& paintedObstacles, const CalloutPlan& now)
{
    QList<QRectF> current;
    current.reserve(now.obstacles.size());
    for (const LayoutRect& o : now.obstacles)
        current.append(QRectF(o.x, o.y, o.w, o.h));
    // Obstacles below index pins are taken as pin squares and get the larger margin; the rest are
    // callouts.
    const qsizetype pins = now.pins.size();

    QRectF changed;
    // Runs to the longer list, so an obstacle that appeared or vanished is still covered where it
    // is or was.
    const qsizetype n = std::max(current.size(), paintedObstacles.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QRectF* before = i < paintedObstacles.size() ? &paintedObstacles[i] : nullptr;
        const QRectF* after = i < current.size() ? &current[i] : nullptr;
        if (before && after && *before == *after)
            continue;
        const double grow = i < pins ? kSquareGrowth : kStrokeMargin;
        if (before)
            changed = unite(changed, viewOf(model, *before, grow));
        if (after)
            changed = unite(changed, viewOf(model, *after, grow));
        // Example: pin 0 moved from pixel (10, 10) to (40, 10); both places, grown by 14, are
        // united, and so is each of its callouts grown by 2.
        if (i < pins && after)
            for (const PlacedCallout& c : now.pins[i].callouts)
                changed = unite(changed, c.viewRect.adjusted(-kStrokeMargin, -kStrokeMargin, kStrokeMargin, kStrokeMargin));
    }
    return changed;
}

QRectF redrawRectWithCallouts(const CanvasModel& model, const QRectF& viewRect)
{
    // Without a controller the planner gets no app name.
    const std::optional<QString> appName =
        model.controller ? model.controller->sessionAppName() : std::optional<QString>();
    return unite(viewRect, calloutChangeRect(model, model.labelObstacles, planCallouts(model, appName)));
}
