// Which mark or handle lies under a point: reach of each kind, the newest first, handles of the selection.
#include "canvas/CanvasModel.h"
#include "canvas/HitTest.h"
#include "FakeCanvasHost.h"
#include <gtest/gtest.h>

namespace {

// Canvas 1000 x 800 points at scale 2: pixel (x, y) is the view point (x / 2, 800 - y / 2).
class HitTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.sx = host.sy = 2;
        model.boundsSize = QSizeF(1000, 800);
        // The model takes its scale from the controller; with this host attached, pixel (200, 200)
        // becomes view point (100, 700), and the fixture's expected points are worked from that.
        model.controller = &host;
    }
    FakeCanvasHost host;
    CanvasModel model;
};

// Builds a pin at pixel (x, y) with an empty nearby text, so only its position matters to the hit
// test.
PinRecord pin(int id, int x, int y)
{
    return PinRecord(id, x, y, QString());
}

} // namespace

TEST(SegmentDistance, ProjectsOntoTheSegmentClampedAtItsEnds)
{
    struct Case {
        const char* name;
        QPointF p, a, b;
        double expected;
    };
    // The projection is clamped to the segment. (13, 4) lies past (10, 0), so its distance is to
    // that end: sqrt(9 + 16) = 5. The last segment is about 0.07 long, and its answer is exactly
    // 5, the distance to its start, not the 4.93 to its end. So a segment that short is measured
    // as a point at its start.
    const QList<Case> cases = {
        {"beside the middle", {5, 3}, {0, 0}, {10, 0}, 3},
        {"beyond the end", {13, 4}, {0, 0}, {10, 0}, 5},
        {"before the start", {-3, -4}, {0, 0}, {10, 0}, 5},
        {"on the line", {4, 4}, {0, 0}, {10, 10}, 0},
        {"degenerate: distance to the start", {3, 4}, {0, 0}, {0.05, 0.05}, 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(segmentDistance(c.p, c.a, c.b), c.expected, 1e-9) << c.name;
}

TEST_F(HitTestTest, ReachOfEachKind)
{
    struct Case {
        const char* name;
        ActionItem mark;
        QPointF p;
        bool hit;
    };
    // pin at view (100, 700); arrow (100, 600)-(300, 600) width 4; box view rect (100, 400, 100, 50); label view
    // rect (400, 400, 60, 20)
    const ArrowRecord arrow{1, 200, 400, 600, 400, QStringLiteral("red"), 4};
    // Both ends sit at view (100, 600) and the width is 2, so the reach is 2 + 6 = 8 points around
    // that single point.
    const ArrowRecord dot{1, 200, 400, 200, 400, QStringLiteral("red"), 2};
    // The box grows by a flat 6 on each side. (94, 425) lies on the grown left edge and (150, 456)
    // on the grown top.
    const BoxRecord box{1, 200, 700, 200, 100, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt};
    // Same rectangle with an ellipse shape; the corner case below shows that its reach still uses
    // the grown rectangle, not the curve.
    BoxRecord ellipse = box;
    ellipse.shape = QStringLiteral("ellipse");
    // Pixels (800, 760) to (920, 800) become view x 400 to 460 and y 400 to 420. The label grows
    // by 4 rather than 6, so (396, 424) lies on its grown top-left corner.
    const TextRecord label{1, 800, 760, 120, 40, QStringLiteral("hi"), QStringLiteral("red")};
    // Arrow reach is width + 6 = 10. (308, 606) is sqrt(64 + 36) = 10 from the end (300, 600) and
    // hits, while (308, 607) is about 10.6 away and misses.
    const QList<Case> cases = {
        {"pin at 22 points", pin(1, 200, 200), {122, 700}, true},
        {"pin past 22 points", pin(1, 200, 200), {122.1, 700}, false},
        {"arrow within width + 6", arrow, {200, 610}, true},
        {"arrow past width + 6", arrow, {200, 610.1}, false},
        {"arrow beyond its end measures to the end", arrow, {308, 606}, true},
        {"arrow beyond its end, too far", arrow, {308, 607}, false},
        {"degenerate arrow measures to its start", dot, {100, 608}, true},
        {"degenerate arrow, too far", dot, {100, 608.1}, false},
        {"box grown by 6, left", box, {94, 425}, true},
        {"box past 6, left", box, {93.9, 425}, false},
        {"box grown by 6, top", box, {150, 456}, true},
        {"box inside", box, {150, 425}, true},
        {"ellipse hit by its rectangle's corner", ellipse, {100, 450}, true},
        {"label grown by 4", label, {396, 424}, true},
        {"label past 4", label, {395.9, 410}, false},
        {"label past 4, above", label, {420, 424.1}, false},
    };
    for (const Case& c : cases) {
        // Each case puts a single mark on the canvas, so no other mark can answer for it.
        model.items = {c.mark};
        EXPECT_EQ(hitTest(model, c.p).has_value(), c.hit) << c.name;
    }
}

TEST_F(HitTestTest, NewestMarkWinsAndMissesAreNone)
{
    const BoxRecord under{1, 0, 0, 400, 400, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt};
    // hitTest answers with an index into items, not an id: both boxes carry id 1. The box covers
    // view (0, 600)-(200, 800) and the pin sits at (50, 750). Here the last box, index 2, is
    // newest and wins over the pin.
    model.items = {under, pin(2, 100, 100), under};
    EXPECT_EQ(hitTest(model, QPointF(50, 750)), 2);
    // With the pin last it is newest, so index 1 is returned; (600, 100) lies outside every mark.
    model.items = {under, pin(2, 100, 100)};
    EXPECT_EQ(hitTest(model, QPointF(50, 750)), 1);
    EXPECT_EQ(hitTest(model, QPointF(600, 100)), std::nullopt);
    model.items.clear();
    EXPECT_EQ(hitTest(model, QPointF(50, 750)), std::nullopt);
}

TEST_F(HitTestTest, HandlesOfTheSelectedMark)
{
    struct Case {
        const char* name;
        ActionItem mark;
        QPointF p;
        std::optional<QString> expected;
    };
    const ArrowRecord arrow{1, 200, 400, 600, 400, QStringLiteral("red"), 4};
    // Its end, view (105, 600), is 5 points from its start, so a point near both is within 12 of
    // each handle.
    const ArrowRecord shortArrow{1, 200, 400, 210, 400, QStringLiteral("red"), 4};
    // view rect (100, 400)-(200, 450): nw (100, 450), ne (200, 450), sw (100, 400), se (200, 400)
    const BoxRecord box{1, 200, 700, 200, 100, QStringLiteral("red"), 4, QStringLiteral("spotlight"), std::nullopt};
    // Same pixel rectangle as the box, so the label offers the same four corner handles.
    const TextRecord label{1, 200, 700, 200, 100, QStringLiteral("hi"), QStringLiteral("red")};
    // Handles reach 12 points. (112, 600) is exactly 12 from the arrow start (100, 600), and
    // (212.1, 400) is just past the se corner (200, 400).
    const QList<Case> cases = {
        {"arrow start", arrow, {112, 600}, QStringLiteral("start")},
        {"arrow end", arrow, {300, 612}, QStringLiteral("end")},
        {"arrow middle", arrow, {200, 600}, std::nullopt},
        {"short arrow: start tested first", shortArrow, {103, 600}, QStringLiteral("start")},
        {"box nw (top left on screen)", box, {100, 450}, QStringLiteral("nw")},
        {"box ne", box, {205, 455}, QStringLiteral("ne")},
        {"box sw", box, {100, 388}, QStringLiteral("sw")},
        {"box se", box, {212, 400}, QStringLiteral("se")},
        {"box corner past 12", box, {212.1, 400}, std::nullopt},
        {"label corners too", label, {200, 400}, QStringLiteral("se")},
        {"pins have none", pin(1, 200, 200), {100, 700}, std::nullopt},
    };
    for (const Case& c : cases) {
        model.items = {c.mark};
        EXPECT_EQ(handleAt(model, 0, c.p), c.expected) << c.name;
    }
    // corners are tested in order: on a tiny box the first corner wins
    model.items = {BoxRecord{1, 200, 700, 4, 4, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt}};
    EXPECT_EQ(handleAt(model, 0, QPointF(101, 449)), QStringLiteral("nw"));
    // Index 1 is past the single item and -1 is below zero; both give no handle.
    EXPECT_EQ(handleAt(model, 1, QPointF(100, 450)), std::nullopt);
    EXPECT_EQ(handleAt(model, -1, QPointF(100, 450)), std::nullopt);
}
