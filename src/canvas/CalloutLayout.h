#pragma once
#include <QList>

// Callout placement beside pins. Works in screenshot pixels, origin top left, y downwards.

// One callout to place: id 0 is the header bubble, 1 the context sign; (ax, ay) is the pin.
struct LayoutCallout {
    int id = 0;
    double ax = 0;
    double ay = 0;
    double w = 0;
    double h = 0;
};

// An obstacle or a placed area.
struct LayoutRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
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

// The square every pin contributes as an obstacle.
LayoutRect pinObstacle(int x, int y);

// How far from its pin a callout of size w x h can end up (pixels): the farthest candidate plus its size.
double calloutReach(double extent);
