#include "canvas/CalloutLayout.h"
#include <QPointF>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

const LayoutRect kLarge{0, 0, 4000, 4000};

// Walls that leave exactly the room of one candidate free: the grown walls touch the hole's edges, so only
// a callout sitting exactly in the hole is clear of them.
QList<LayoutRect> wallsAround(double x, double y, double w, double h)
{
    const double l = x - 4, t = y - 4, r = x + w + 4, b = y + h + 4;
    return {{-5000, -5000, l + 5000, 15000},
            {r, -5000, 15000, 15000},
            {l, -5000, r - l, t + 5000},
            {l, b, r - l, 15000}};
}

TEST(CalloutLayout, WorkedExampleHeaderRightSignAbove)
{
    const QList<LayoutPlaced> placed = layoutCallouts(
        {LayoutCallout{0, 500, 300, 60, 20}, LayoutCallout{1, 500, 300, 100, 50}}, {pinObstacle(500, 300)}, kLarge);
    ASSERT_EQ(placed.size(), 2);
    EXPECT_EQ(placed[0].id, 0);
    EXPECT_DOUBLE_EQ(placed[0].x, 518);
    EXPECT_DOUBLE_EQ(placed[0].y, 290);
    EXPECT_TRUE(placed[0].leader);
    // above at 18 ties with up-left and left at 18; the earlier direction keeps it
    EXPECT_EQ(placed[1].id, 1);
    EXPECT_DOUBLE_EQ(placed[1].x, 450);
    EXPECT_DOUBLE_EQ(placed[1].y, 232);
    EXPECT_DOUBLE_EQ(placed[1].w, 100);
    EXPECT_DOUBLE_EQ(placed[1].h, 50);
    EXPECT_TRUE(placed[1].leader);
}

TEST(CalloutLayout, PinAtRightEdgeGoesAbove)
{
    const QList<LayoutPlaced> placed =
        layoutCallouts({LayoutCallout{0, 1990, 300, 60, 20}}, {pinObstacle(1990, 300)}, LayoutRect{0, 0, 2000, 1000});
    ASSERT_EQ(placed.size(), 1);
    EXPECT_DOUBLE_EQ(placed[0].x, 1940);
    EXPECT_DOUBLE_EQ(placed[0].y, 262);
}

TEST(CalloutLayout, EachDirectionPlacesItsNearEdgeEighteenAway)
{
    const double d = 18 / std::sqrt(2.0);
    struct Case {
        const char* direction;
        double x, y;
    };
    const Case cases[] = {
        {"right", 1018, 490},         {"up-right", 1000 + d, 500 - d - 20}, {"above", 980, 462},
        {"up-left", 1000 - d - 40, 500 - d - 20}, {"left", 942, 490},  {"down-left", 1000 - d - 40, 500 + d},
        {"below", 980, 518},          {"down-right", 1000 + d, 500 + d},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        const QList<LayoutPlaced> placed =
            layoutCallouts({LayoutCallout{0, 1000, 500, 40, 20}}, wallsAround(c.x, c.y, 40, 20), kLarge);
        ASSERT_EQ(placed.size(), 1);
        EXPECT_NEAR(placed[0].x, c.x, 1e-9);
        EXPECT_NEAR(placed[0].y, c.y, 1e-9);
        EXPECT_TRUE(placed[0].leader);
    }
}

TEST(CalloutLayout, ObstaclesAreGrownByFour)
{
    // the right candidate at 18 spans x 518..578; an obstacle from 582 grows to 578 and just touches it
    struct Case {
        double obstacleX;
        bool staysRight;
    };
    for (const Case& c : {Case{582, true}, Case{581, false}, Case{580, false}}) {
        SCOPED_TRACE(c.obstacleX);
        const QList<LayoutPlaced> placed = layoutCallouts(
            {LayoutCallout{0, 500, 300, 60, 20}}, {pinObstacle(500, 300), LayoutRect{c.obstacleX, 290, 10, 10}}, kLarge);
        EXPECT_EQ(placed[0].x == 518 && placed[0].y == 290, c.staysRight);
    }
}

TEST(CalloutLayout, ClampsIntoTheCanvas)
{
    struct Case {
        const char* what;
        LayoutCallout callout;
        LayoutRect bounds;
        double x, y;
    };
    const Case cases[] = {
        // rightward candidates clamp to the right edge; the nearest stays right at distance 14
        {"right edge", {0, 100, 100, 60, 20}, {0, 0, 174, 1000}, 114, 90},
        // top edge: the right candidate is pushed down to y 0
        {"top edge", {0, 100, 4, 60, 20}, {0, 0, 1000, 1000}, 118, 0},
        // a callout wider than the canvas: the upper limit wins and gives a negative x
        {"wider than canvas", {0, 25, 10, 60, 20}, {0, 0, 50, 20}, -10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<LayoutPlaced> placed = layoutCallouts({c.callout}, {}, c.bounds);
        EXPECT_DOUBLE_EQ(placed[0].x, c.x);
        EXPECT_DOUBLE_EQ(placed[0].y, c.y);
    }
}

TEST(CalloutLayout, LeaderOnlyBeyondFourteenPixels)
{
    // without obstacles the right candidate wins; clamping to the canvas sets its distance to the pin
    struct Case {
        double boundsWidth;
        bool leader;
    };
    for (const Case& c : {Case{174, false}, Case{175, true}, Case{2000, true}}) {
        SCOPED_TRACE(c.boundsWidth);
        const QList<LayoutPlaced> placed =
            layoutCallouts({LayoutCallout{0, 100, 100, 60, 20}}, {}, LayoutRect{0, 0, c.boundsWidth, 1000});
        EXPECT_EQ(placed[0].leader, c.leader);
    }
    // a callout clamped over its own pin needs no leader
    const QList<LayoutPlaced> onPin = layoutCallouts({LayoutCallout{0, 30, 10, 60, 20}}, {}, LayoutRect{0, 0, 60, 20});
    EXPECT_FALSE(onPin[0].leader);
}

TEST(CalloutLayout, LaterCalloutsAvoidEarlierOnesAndEveryCalloutGetsAPlace)
{
    // the canvas is the size of one callout: every candidate overlaps, still each callout gets an entry
    const QList<LayoutPlaced> crowded = layoutCallouts(
        {LayoutCallout{0, 30, 10, 60, 20}, LayoutCallout{1, 30, 10, 60, 20}}, {pinObstacle(30, 10)}, LayoutRect{0, 0, 60, 20});
    ASSERT_EQ(crowded.size(), 2);
    EXPECT_EQ(crowded[1].id, 1);

    // two pins close together: the second pin's header avoids the first pin's square and header
    const QList<LayoutRect> pins{pinObstacle(500, 300), pinObstacle(560, 300)};
    const QList<LayoutPlaced> first = layoutCallouts({LayoutCallout{0, 500, 300, 60, 20}}, pins, kLarge);
    QList<LayoutRect> obstacles = pins;
    obstacles.append(LayoutRect{first[0].x, first[0].y, first[0].w, first[0].h});
    const QList<LayoutPlaced> second = layoutCallouts({LayoutCallout{0, 560, 300, 60, 20}}, obstacles, kLarge);
    const LayoutPlaced& a = first[0];
    const LayoutPlaced& b = second[0];
    const bool apart = b.x >= a.x + a.w + 4 || b.x + b.w <= a.x - 4 || b.y >= a.y + a.h + 4 || b.y + b.h <= a.y - 4;
    EXPECT_TRUE(apart);
    EXPECT_FALSE(b.x < 572 + 4 && b.x + b.w > 548 - 4 && b.y < 312 + 4 && b.y + b.h > 288 - 4);
}

// The search exactly as described: every direction in table order, every distance, every obstacle. The
// pruned search must choose the same places on any scene.
QList<LayoutPlaced> plainSearch(const QList<LayoutCallout>& callouts, const QList<LayoutRect>& obstacles,
                                const LayoutRect& bounds)
{
    struct Direction {
        int dx, dy;
        double penalty;
    };
    const Direction directions[] = {{1, 0, 0},  {1, -1, 6}, {0, -1, 6}, {-1, -1, 6},
                                    {-1, 0, 6}, {-1, 1, 6}, {0, 1, 6},  {1, 1, 6}};
    const double distances[] = {18, 32, 48, 68, 96, 132, 176};
    QList<LayoutRect> working = obstacles;
    QList<LayoutPlaced> result;
    for (const LayoutCallout& c : callouts) {
        double best = std::numeric_limits<double>::max();
        double bx = 0, by = 0;
        bool leader = true;
        for (const Direction& d : directions) {
            const double len = std::max(1.0, std::hypot(double(d.dx), double(d.dy)));
            for (double n : distances) {
                double x = c.ax + d.dx / len * n + (d.dx > 0 ? 0 : (d.dx < 0 ? -c.w : -c.w / 2));
                double y = c.ay + d.dy / len * n + (d.dy > 0 ? 0 : (d.dy < 0 ? -c.h : -c.h / 2));
                x = std::min(std::max(x, 0.0), bounds.w - c.w);
                y = std::min(std::max(y, 0.0), bounds.h - c.h);
                double overlap = 0;
                for (const LayoutRect& o : working) {
                    const double iw = std::min(x + c.w, o.x + o.w + 4) - std::max(x, o.x - 4);
                    const double ih = std::min(y + c.h, o.y + o.h + 4) - std::max(y, o.y - 4);
                    if (iw > 0 && ih > 0)
                        overlap += iw * ih;
                }
                const double score = n + 10000 * overlap + d.penalty;
                if (score < best) {
                    best = score;
                    bx = x;
                    by = y;
                    const double nx = std::min(std::max(c.ax, x), x + c.w);
                    const double ny = std::min(std::max(c.ay, y), y + c.h);
                    leader = std::hypot(nx - c.ax, ny - c.ay) > 14;
                }
            }
        }
        working.append(LayoutRect{bx, by, c.w, c.h});
        result.append(LayoutPlaced{c.id, bx, by, c.w, c.h, leader});
    }
    return result;
}

TEST(CalloutLayout, SameChoicesAsThePlainSearch)
{
    // crowded and sparse canvases, callout sizes in 1/64 pixel steps as text measures give them, and a
    // screenshot scale that is not whole; each pin's callouts are placed against all that came before
    struct Case {
        int pins;
        double width, height, scale;
    };
    for (const Case& k : {Case{12, 1920, 1080, 1}, Case{80, 1920, 1080, 1}, Case{200, 1920, 1080, 1},
                          Case{120, 2880, 1800, 1.5}, Case{60, 700, 400, 2}}) {
        SCOPED_TRACE(k.pins);
        QRandomGenerator rng(k.pins);
        const LayoutRect bounds{0, 0, k.width, k.height};
        QList<LayoutRect> pins;
        QList<QPointF> at;
        for (int i = 0; i < k.pins; ++i) {
            at.append(QPointF(rng.bounded(int(k.width)), rng.bounded(int(k.height))));
            pins.append(pinObstacle(int(at.last().x()), int(at.last().y())));
        }
        QList<LayoutRect> plainObstacles = pins;
        QList<LayoutRect> obstacles = pins;
        for (int i = 0; i < k.pins; ++i) {
            QList<LayoutCallout> wanted{LayoutCallout
                {0, at[i].x(), at[i].y(), (70 + rng.bounded(64 * 30) / 64.0) * k.scale, 21 * k.scale}};
            if (rng.bounded(4) != 0)
                wanted.append(LayoutCallout{1, at[i].x(), at[i].y(), (120 + rng.bounded(64 * 160) / 64.0) * k.scale,
                               (rng.bounded(1, 5) * 18 + 8) * k.scale});
            const QList<LayoutPlaced> want = plainSearch(wanted, plainObstacles, bounds);
            const QList<LayoutPlaced> got = layoutCallouts(wanted, obstacles, bounds);
            ASSERT_EQ(got.size(), want.size());
            for (int j = 0; j < got.size(); ++j) {
                SCOPED_TRACE(i);
                ASSERT_EQ(got[j].id, want[j].id);
                ASSERT_EQ(got[j].x, want[j].x);
                ASSERT_EQ(got[j].y, want[j].y);
                ASSERT_EQ(got[j].leader, want[j].leader);
                plainObstacles.append(LayoutRect{want[j].x, want[j].y, want[j].w, want[j].h});
                obstacles.append(LayoutRect{got[j].x, got[j].y, got[j].w, got[j].h});
            }
        }
    }
}

} // namespace
