#include "canvas/CalloutLayout.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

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

// Obstacles already grown by the margin, one array per edge: the overlap sums below read them for every
// candidate, and (o.x + o.w) + 4 here is the same value as computing it in place.
struct GrownObstacles {
    std::vector<double> left, right, top, bottom;
    void clear()
    {
        left.clear();
        right.clear();
        top.clear();
        bottom.clear();
    }
    void add(const LayoutRect& o)
    {
        left.push_back(o.x - kObstacleMargin);
        right.push_back(o.x + o.w + kObstacleMargin);
        top.push_back(o.y - kObstacleMargin);
        bottom.push_back(o.y + o.h + kObstacleMargin);
    }
    std::size_t size() const { return left.size(); }
};

// Overlap of the candidate with the grown obstacles, given up as soon as it can no longer beat `limit`
// (in overlap units; infinity then): the caller only needs to know whether the candidate wins. Obstacles
// that miss the candidate add nothing, and the others are added in list order.
double overlapArea(double x, double y, double w, double h, const GrownObstacles& g, double limit)
{
    double sum = 0;
    const double right0 = x + w;
    const double bottom0 = y + h;
    const std::size_t n = g.size();
    const double* L = g.left.data();
    const double* R = g.right.data();
    const double* T = g.top.data();
    const double* B = g.bottom.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double iw = std::min(right0, R[i]) - std::max(x, L[i]);
        const double ih = std::min(bottom0, B[i]) - std::max(y, T[i]);
        if (iw > 0 && ih > 0) {
            sum += iw * ih;
            if (sum > limit)
                return std::numeric_limits<double>::infinity();
        }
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
    return layoutCallouts(callouts, obstacles, bounds, nullptr);
}

QList<LayoutPlaced> layoutCallouts(const QList<LayoutCallout>& callouts, const QList<LayoutRect>& obstacles,
                                   const LayoutRect& bounds, LayoutMemo* memo)
{
    // Candidates in order of their score without overlap, table order among equals. Overlap only ever adds
    // to a score, so once that base reaches the best score found no later candidate can beat it; and a
    // candidate that merely equals the best wins only when it comes earlier in the table. The choice is
    // therefore exactly that of trying every candidate in table order.
    struct Slot {
        int table;   // position in table order: direction first, then distance
        double ux, uy, n, penalty;
        int dx, dy;
    };
    static const std::array<Slot, kDirections.size() * kDistances.size()> kSlots = [] {
        std::array<Slot, kDirections.size() * kDistances.size()> slots{};
        int k = 0;
        for (const Direction& d : kDirections) {
            const double len = std::max(1.0, std::hypot(double(d.dx), double(d.dy)));
            for (double n : kDistances) {
                slots[k] = Slot{k, d.dx / len, d.dy / len, n, d.penalty, d.dx, d.dy};
                ++k;
            }
        }
        std::stable_sort(slots.begin(), slots.end(),
                         [](const Slot& a, const Slot& b) { return a.n + a.penalty < b.n + b.penalty; });
        return slots;
    }();

    QList<LayoutRect> working = obstacles;
    QList<LayoutPlaced> result;
    result.reserve(callouts.size());
    GrownObstacles near;
    std::vector<LayoutRect> touching;
    if (memo)
        memo->entries.resize(callouts.size());
    for (qsizetype index = 0; index < callouts.size(); ++index) {
        const LayoutCallout& c = callouts[index];
        struct Candidate {
            double x, y;
        };
        std::array<Candidate, kSlots.size()> candidates;
        double minX = std::numeric_limits<double>::max(), minY = minX;
        double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
        for (std::size_t k = 0; k < kSlots.size(); ++k) {
            const Slot& s = kSlots[k];
            const double offX = s.dx > 0 ? 0 : (s.dx < 0 ? -c.w : -c.w / 2);
            const double offY = s.dy > 0 ? 0 : (s.dy < 0 ? -c.h : -c.h / 2);
            double x = c.ax + s.ux * s.n + offX;
            double y = c.ay + s.uy * s.n + offY;
            // the upper limit last: a callout wider than the canvas ends up with a negative coordinate
            x = std::min(std::max(x, 0.0), bounds.w - c.w);
            y = std::min(std::max(y, 0.0), bounds.h - c.h);
            candidates[k] = Candidate{x, y};
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x + c.w);
            maxY = std::max(maxY, y + c.h);
        }
        // Only the obstacles that can touch a candidate: the others add no overlap to any of them. Their
        // order is kept, so every sum adds up the same terms in the same order.
        touching.clear();
        for (const LayoutRect& o : working)
            if (o.x + o.w + kObstacleMargin > minX && o.x - kObstacleMargin < maxX && o.y + o.h + kObstacleMargin > minY
                && o.y - kObstacleMargin < maxY)
                touching.push_back(o);
        if (memo) {
            LayoutMemo::Entry& e = memo->entries[std::size_t(index)];
            if (e.callout == c && e.bounds == bounds && e.near == touching) {
                working.append(LayoutRect{e.placed.x, e.placed.y, c.w, c.h});
                result.append(e.placed);
                continue;
            }
        }
        near.clear();
        for (const LayoutRect& o : touching)
            near.add(o);

        double bestScore = std::numeric_limits<double>::max();
        int bestTable = std::numeric_limits<int>::max();
        std::size_t best = 0;
        for (std::size_t k = 0; k < kSlots.size(); ++k) {
            const Slot& s = kSlots[k];
            const double base = s.n + s.penalty;
            if (base > bestScore || (base == bestScore && s.table > bestTable))
                break;   // every later slot has at least this base
            // a little slack keeps rounding from ever dropping a candidate that would tie or win
            const double limit = (bestScore - base) / kOverlapWeight * (1 + 1e-9) + 1e-9;
            const Candidate& cand = candidates[k];
            const double score = s.n + kOverlapWeight * overlapArea(cand.x, cand.y, c.w, c.h, near, limit) + s.penalty;
            if (score < bestScore || (score == bestScore && s.table < bestTable)) {
                bestScore = score;
                bestTable = s.table;
                best = k;
            }
        }
        const Candidate& win = candidates[best];
        const double nx = clampTo(c.ax, win.x, win.x + c.w);
        const double ny = clampTo(c.ay, win.y, win.y + c.h);
        const bool leader = std::hypot(nx - c.ax, ny - c.ay) > kLeaderThreshold;
        working.append(LayoutRect{win.x, win.y, c.w, c.h});
        result.append(LayoutPlaced{c.id, win.x, win.y, c.w, c.h, leader});
        if (memo)
            memo->entries[std::size_t(index)] = LayoutMemo::Entry{c, bounds, touching, result.last()};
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
