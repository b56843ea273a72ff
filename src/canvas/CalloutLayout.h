#pragma once
#include <QList>
#include <vector>

// Callout placement beside pins. Works in screenshot pixels, origin top left, y downwards.

// One callout to place: id 0 is the header bubble, 1 the context sign; (ax, ay) is the pin.
struct LayoutCallout {
    int id = 0;
    double ax = 0;
    double ay = 0;
    double w = 0;
    double h = 0;
    bool operator==(const LayoutCallout&) const = default;
};

// An obstacle or a placed area.
struct LayoutRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool operator==(const LayoutRect&) const = default;
};

// Where a callout went, and whether a leader line joins it to its pin.
struct LayoutPlaced {
    int id = 0;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool leader = false;
};

// Greedy search over 8 directions at 7 distances; each callout avoids the obstacles and the callouts placed
// before it in the same call. One result per callout, in order. The obstacles are not changed.
QList<LayoutPlaced> layoutCallouts(const QList<LayoutCallout>& callouts, const QList<LayoutRect>& obstacles,
                                   const LayoutRect& bounds);

// What one call decided, with the obstacles each callout's candidates could touch. Obstacles that touch no
// candidate add nothing to any score, so the same callout among the same touching obstacles (in the same
// order) lands in the same place: a call handed the memo of the previous call for the same pin reuses
// those results and searches only where the neighbourhood changed. The memo is updated for the next call.
struct LayoutMemo {
    struct Entry {
        LayoutCallout callout;
        LayoutRect bounds;
        std::vector<LayoutRect> near;
        LayoutPlaced placed;
    };
    std::vector<Entry> entries;
};
QList<LayoutPlaced> layoutCallouts(const QList<LayoutCallout>& callouts, const QList<LayoutRect>& obstacles,
                                   const LayoutRect& bounds, LayoutMemo* memo);

// The square every pin contributes as an obstacle.
LayoutRect pinObstacle(int x, int y);

// How far from its pin a callout of size w x h can end up (pixels): the farthest candidate plus its size.
double calloutReach(double extent);
