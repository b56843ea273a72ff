#include "canvas/CalloutLayout.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

struct Direction {
    int dx;
    int dy;
    double penalty;
};

// Right first and free of penalty: a callout reads best to the right of its pin.
constexpr std::array<Direction, 8> kDirections{{
    {1, 0, 0}, {1, -1, 6}, {0, -1, 6}, {-1, -1, 6}, {-1, 0, 6}, {-1, 1, 6}, {0, 1, 6}, {1, 1, 6},
}};
constexpr std::array<double, 7> kDistances{18, 32, 48, 68, 96, 132, 176};
constexpr double kObstacleMargin = 4;
constexpr double kOverlapWeight = 10000;
constexpr double kLeaderThreshold = 14;
constexpr double kPinSquare = 24;

double overlapArea(double x, double y, double w, double h, const QList<LayoutRect>& obstacles)
{
    double sum = 0;
    for (const LayoutRect& o : obstacles) {
        const double left = std::max(x, o.x - kObstacleMargin);
        const double right = std::min(x + w, o.x + o.w + kObstacleMargin);
        const double top = std::max(y, o.y - kObstacleMargin);
        const double bottom = std::min(y + h, o.y + o.h + kObstacleMargin);
        const double iw = right - left;
        const double ih = bottom - top;
        if (iw > 0 && ih > 0)
            sum += iw * ih;
    }
    return sum;
}

double clampTo(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

} // namespace

QList<LayoutPlaced> layoutCallouts(const QList<LayoutCallout>& callouts, const QList<LayoutRect>& obstacles,
                                   const LayoutRect& bounds)
{
    QList<LayoutRect> working = obstacles;
    QList<LayoutPlaced> result;
    result.reserve(callouts.size());
    for (const LayoutCallout& c : callouts) {
        double bestScore = std::numeric_limits<double>::max();
        double bestX = 0;
        double bestY = 0;
        bool leader = true;
        for (const Direction& d : kDirections) {
            const double len = std::max(1.0, std::hypot(double(d.dx), double(d.dy)));
            const double ux = d.dx / len;
            const double uy = d.dy / len;
            const double offX = d.dx > 0 ? 0 : (d.dx < 0 ? -c.w : -c.w / 2);
            const double offY = d.dy > 0 ? 0 : (d.dy < 0 ? -c.h : -c.h / 2);
            for (double n : kDistances) {
                double x = c.ax + ux * n + offX;
                double y = c.ay + uy * n + offY;
                // the upper limit last: a callout wider than the canvas ends up with a negative coordinate
                x = std::min(std::max(x, 0.0), bounds.w - c.w);
                y = std::min(std::max(y, 0.0), bounds.h - c.h);
                const double score = n + kOverlapWeight * overlapArea(x, y, c.w, c.h, working) + d.penalty;
                if (score < bestScore) {
                    bestScore = score;
                    bestX = x;
                    bestY = y;
                    const double nx = clampTo(c.ax, x, x + c.w);
                    const double ny = clampTo(c.ay, y, y + c.h);
                    leader = std::hypot(nx - c.ax, ny - c.ay) > kLeaderThreshold;
                }
            }
        }
        working.append(LayoutRect{bestX, bestY, c.w, c.h});
        result.append(LayoutPlaced{c.id, bestX, bestY, c.w, c.h, leader});
    }
    return result;
}

LayoutRect pinObstacle(int x, int y)
{
    return LayoutRect{x - kPinSquare / 2, y - kPinSquare / 2, kPinSquare, kPinSquare};
}

double calloutReach(double extent)
{
    return kDistances.back() + extent;
}
