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

// Overlap of the candidate with the grown obstacles, given up as soon as it can no longer beat `limit`
// (in overlap units; infinity then): the caller only needs to know whether the candidate wins.
double overlapArea(double x, double y, double w, double h, const QList<LayoutRect>& obstacles, double limit)
{
    double sum = 0;
    const double right0 = x + w;
    const double bottom0 = y + h;
    for (const LayoutRect& o : obstacles) {
        const double iw = std::min(right0, o.x + o.w + kObstacleMargin) - std::max(x, o.x - kObstacleMargin);
        if (iw <= 0)
            continue;
        const double ih = std::min(bottom0, o.y + o.h + kObstacleMargin) - std::max(y, o.y - kObstacleMargin);
        if (ih <= 0)
            continue;
        sum += iw * ih;
        if (sum > limit)
            return std::numeric_limits<double>::infinity();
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
    QList<LayoutRect> near;
    for (const LayoutCallout& c : callouts) {
        // Every candidate first, then only the obstacles that can touch one of them: the others add no
        // overlap to any candidate, so the scores and the choice stay exactly those of the full search.
        struct Candidate {
            double x, y, n, penalty;
        };
        std::array<Candidate, kDirections.size() * kDistances.size()> candidates;
        double minX = std::numeric_limits<double>::max(), minY = minX;
        double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
        std::size_t k = 0;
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
                candidates[k++] = Candidate{x, y, n, d.penalty};
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x + c.w);
                maxY = std::max(maxY, y + c.h);
            }
        }
        near.clear();
        for (const LayoutRect& o : working)
            if (o.x + o.w + kObstacleMargin > minX && o.x - kObstacleMargin < maxX && o.y + o.h + kObstacleMargin > minY
                && o.y - kObstacleMargin < maxY)
                near.append(o);

        double bestScore = std::numeric_limits<double>::max();
        double bestX = 0;
        double bestY = 0;
        bool leader = true;
        for (const Candidate& cand : candidates) {
            // overlap never lowers a score: a candidate whose distance and penalty alone reach the best
            // cannot be strictly better, and neither can one whose overlap so far already does
            const double base = cand.n + cand.penalty;
            if (base >= bestScore)
                continue;
            // a little slack keeps rounding from ever dropping a candidate that would win
            const double limit = (bestScore - base) / kOverlapWeight * (1 + 1e-9) + 1e-9;
            const double score = cand.n + kOverlapWeight * overlapArea(cand.x, cand.y, c.w, c.h, near, limit) + cand.penalty;
            if (score < bestScore) {
                bestScore = score;
                bestX = cand.x;
                bestY = cand.y;
                const double nx = clampTo(c.ax, cand.x, cand.x + c.w);
                const double ny = clampTo(c.ay, cand.y, cand.y + c.h);
                leader = std::hypot(nx - c.ax, ny - c.ay) > kLeaderThreshold;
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
