// Pin anchors over a fake accessibility tree: which anchor a new pin gets, how anchored pins follow their
// elements and scroll areas, and the probe reads they stand on.
#include "canvas/AxProbe.h"
#include "canvas/PinAnchors.h"
#include "canvas/ScrollFollow.h"
#include "fakes/FakeAccessibility.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Passed to AxProbe as its own process id; an element added under this pid is not returned as a
// hit.
constexpr qint64 kOwnPid = 777;
using Node = std::shared_ptr<FakeAccessibility::Node>;

// Canvas 1000 x 800 points at scale 2, screen origin (100, 50); the pin sits at pixel (400, 300), which is
// the global point (300, 200).
struct AnchorCase {
    const char* name;
    QRectF frame;               // the element under the pin
    bool scrollAreaWithBar;     // a scroll area with a readable vertical bar encloses the element
    bool browser;
    QString nearbyBefore;
    QString title, value;
    bool secret;
    bool hasRole;
    QString kind;               // expected anchor kind
    double dx, dy;
    QString nearbyAfter;
};

class PinAnchorsTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(PinAnchorsTest, NewPinGetsTheAnchorItsElementCallsFor)
{
    const AnchorCase& c = GetParam();
    FakeAccessibility ax;
    ax.isTrusted = true;
    // The window spans the whole canvas in global points: origin (100, 50), size 1000 x 800.
    const Node window = ax.add(QRectF(100, 50, 1000, 800), QStringLiteral("AXWindow"));
    Node parent = window;
    if (c.scrollAreaWithBar) {
        parent = ax.add(QRectF(100, 50, 1000, 800), QStringLiteral("AXScrollArea"), window);
        // A vertical bar at 40 in the range 0 to 900, the values the scroll cases expect to be
        // saved.
        ax.addBar(parent, true, 40, 0, 900);
    }
    const Node e = ax.add(c.frame, QStringLiteral("AXStaticText"), parent);
    if (!c.hasRole)
        e->attrs.remove(AxAttribute::Role);
    if (!c.title.isNull())
        e->attrs.insert(AxAttribute::Title, c.title);
    if (!c.value.isNull())
        e->attrs.insert(AxAttribute::Value, c.value);
    if (c.secret)
        e->attrs.insert(AxAttribute::Secret, 1.0);

    // An arrow comes first so the pin sits at index 1; anchor finds it by its id 2.
    QList<ActionItem> items{ArrowRecord{1, 0, 0, 5, 5, QStringLiteral("red"), 4}, PinRecord(2, 400, 300, c.nearbyBefore)};
    PinAnchors anchors;
    const AxProbe probe(&ax, kOwnPid);
    const QPointF g(300, 200);
    // anchor receives the global point and the probe's hit there, the browser flag, and the canvas
    // size in points.
    anchors.anchor(items, probe, 2, g, probe.axHit(g.x(), g.y()), c.browser, QSizeF(1000, 800));

    const auto& pin = std::get<PinRecord>(items[1]);
    EXPECT_EQ(pin.anchorKind, c.kind);
    EXPECT_DOUBLE_EQ(pin.anchorDX, c.dx);
    EXPECT_DOUBLE_EQ(pin.anchorDY, c.dy);
    EXPECT_EQ(pin.ocrNearby, c.nearbyAfter);
    // Only an ax anchor is tracked in axByPin and only a scroll anchor in scrollByPin; viewport
    // pins are in neither.
    EXPECT_EQ(anchors.axByPin.contains(2), c.kind == QStringLiteral("ax"));
    EXPECT_EQ(anchors.scrollByPin.contains(2), c.kind == QStringLiteral("scroll"));
    if (c.kind == QStringLiteral("ax"))
        EXPECT_EQ(pin.anchorKey, c.hasRole ? std::optional<QString>(QStringLiteral("AXStaticText")) : std::nullopt);
    else
        EXPECT_FALSE(pin.anchorKey);
    if (c.kind == QStringLiteral("scroll")) {
        ASSERT_TRUE(pin.scroll);
        EXPECT_TRUE(pin.scroll->hasV);
        EXPECT_FALSE(pin.scroll->hasH);
        EXPECT_EQ(pin.scroll->v, 40);
        EXPECT_EQ(pin.scroll->vMax, 900);
    }
}

const QString kNone;   // a null text: attribute absent
// 80 characters, a title too long to serve as nearby text, so the value is used instead.
const QString kLong(80, QLatin1Char('x'));

// Offsets are the global point less the element's corner, e.g. (300, 200) less (250, 180) gives
// 50, 20. An element 80 percent of the canvas wide but half high, or exactly 72 percent in each
// direction, keeps an ax anchor. At 80 percent both ways it takes a scroll anchor inside a scroll
// area with a bar, and stays viewport without one. Browser windows stay viewport either way.
// Nearby text already set is kept; otherwise a non-blank, short title wins, then the trimmed
// value, and a secret field gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinAnchorsTest,
    ::testing::Values(
        AnchorCase{"small_label", {250, 180, 120, 30}, false, false, "", "Save", kNone, false, true, "ax", 50, 20, "Save"},
        AnchorCase{"small_without_role", {250, 180, 120, 30}, false, false, "", kNone, kNone, false, false, "ax", 50, 20, ""},
        AnchorCase{"nearby_text_kept", {250, 180, 120, 30}, false, false, "Recognised", "Save", kNone, false, true, "ax", 50, 20, "Recognised"},
        AnchorCase{"blank_title_then_value", {250, 180, 120, 30}, false, false, "", "  \n ", " typed text ", false, true, "ax", 50, 20, "typed text"},
        AnchorCase{"too_long_title", {250, 180, 120, 30}, false, false, "", kLong, "short", false, true, "ax", 50, 20, "short"},
        AnchorCase{"password_field", {250, 180, 120, 30}, false, false, "", kNone, "hunter2", true, true, "ax", 50, 20, ""},
        AnchorCase{"wide_but_half_high", {110, 60, 800, 400}, true, false, "", kNone, kNone, false, true, "ax", 190, 140, ""},
        AnchorCase{"exactly_72_percent", {110, 60, 720, 576}, true, false, "", kNone, kNone, false, true, "ax", 190, 140, ""},
        AnchorCase{"big_in_scroll_area", {110, 60, 800, 640}, true, false, "", "Big", kNone, false, true, "scroll", 0, 0, ""},
        AnchorCase{"big_without_scroll_area", {110, 60, 800, 640}, false, false, "", kNone, kNone, false, true, "viewport", 0, 0, ""},
        AnchorCase{"browser_small", {250, 180, 120, 30}, false, true, "", "Save", kNone, false, true, "viewport", 0, 0, ""},
        AnchorCase{"browser_big", {110, 60, 800, 640}, true, true, "", kNone, kNone, false, true, "viewport", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Three calls that change nothing: no hit element, an element without a frame, and a pin id that
// is not in the list; the pin keeps its default viewport kind.
TEST(PinAnchors, NothingWithoutElementFrameOrPin)
{
    FakeAccessibility ax;
    ax.isTrusted = true;
    const AxProbe probe(&ax, kOwnPid);
    const Node frameless = ax.add(QRectF(0, 0, 10, 10), QStringLiteral("AXButton"));
    QList<ActionItem> items{PinRecord(1, 4, 4, QString())};
    PinAnchors anchors;
    anchors.anchor(items, probe, 1, QPointF(4, 4), nullptr, false, QSizeF(100, 100));
    frameless->attrs.remove(AxAttribute::Frame);
    anchors.anchor(items, probe, 1, QPointF(4, 4), frameless, false, QSizeF(100, 100));
    const Node button = ax.add(QRectF(0, 0, 10, 10), QStringLiteral("AXButton"));
    anchors.anchor(items, probe, 9, QPointF(4, 4), button, false, QSizeF(100, 100));   // no pin 9
    EXPECT_EQ(std::get<PinRecord>(items[0]).anchorKind, QStringLiteral("viewport"));
    EXPECT_TRUE(anchors.axByPin.isEmpty());
}

TEST(AxProbe, HitAnswersNothingWhenUntrustedOrForThisProcess)
{
    FakeAccessibility ax;
    const Node other = ax.add(QRectF(0, 0, 100, 100), QStringLiteral("AXButton"));
    const Node own = ax.add(QRectF(200, 0, 100, 100), QStringLiteral("AXButton"), {}, kOwnPid);
    const AxProbe probe(&ax, kOwnPid);
    // Untrusted, the probe answers nothing without asking the tree, so hits stays 0.
    EXPECT_EQ(probe.axHit(50, 50), nullptr);
    EXPECT_EQ(ax.hits, 0);
    ax.isTrusted = true;
    EXPECT_EQ(probe.axHit(50, 50), other);
    // The element at (250, 50) belongs to kOwnPid and is not returned; (500, 500) has no element;
    // a null accessibility gives nothing.
    EXPECT_EQ(probe.axHit(250, 50), nullptr);
    EXPECT_EQ(probe.axHit(500, 500), nullptr);
    EXPECT_EQ(AxProbe(nullptr, kOwnPid).axHit(50, 50), nullptr);
}

TEST(AxProbe, ScrollAreaIsFoundWithinFourteenElements)
{
    // The area is found with 13 groups between it and the start, 14 elements counting both ends,
    // but not with 14 groups.
    for (const int depth : {0, 13, 14}) {
        FakeAccessibility ax;
        Node cur = ax.add(QRectF(), QStringLiteral("AXScrollArea"));
        const Node area = cur;
        for (int i = 0; i < depth; ++i)
            cur = ax.add(QRectF(), QStringLiteral("AXGroup"), cur);
        const AxElement found = AxProbe(&ax, kOwnPid).scrollArea(cur);
        EXPECT_EQ(found, depth < 14 ? AxElement(area) : nullptr) << depth;
    }
}

TEST(AxProbe, ReadScrollTakesDefaultRangeAndNeedsOneBarValue)
{
    FakeAccessibility ax;
    const AxProbe probe(&ax, kOwnPid);
    const Node area = ax.add(QRectF(), QStringLiteral("AXScrollArea"));
    // An area without bars gives no sample.
    EXPECT_FALSE(probe.readScroll(area));
    // A horizontal bar at 0.25 whose minimum and maximum are then removed: the sample falls back
    // to the range 0 to 1.
    const Node bar = ax.addBar(area, false, 0.25, 0, 0);
    bar->attrs.remove(AxAttribute::MinValue);
    bar->attrs.remove(AxAttribute::MaxValue);
    const std::optional<ScrollSample> s = probe.readScroll(area);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hasV);
    EXPECT_TRUE(s->hasH);
    EXPECT_EQ(s->h, 0.25);
    EXPECT_EQ(s->hMin, 0);
    EXPECT_EQ(s->hMax, 1);
    // A value that is not a number leaves the area with no readable bar, so no sample.
    bar->attrs.insert(AxAttribute::Value, QStringLiteral("not a number"));
    EXPECT_FALSE(probe.readScroll(area));
}

TEST(ScrollPoints, ChangeInPointsOnlyForARealRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row holds the old and new bar values, the bar's range and the expected change in
    // points. A move of 60 either way on 0..2000 gives plus or minus 60, and an unchanged value on
    // 3..4.6 gives 0. Ranges 0..1 and 0..1.5, a NaN or infinite value, an infinite maximum and a
    // minimum above the maximum all give no answer.
    struct Row {
        double oldV, newV, min, max;
        std::optional<double> want;
    } rows[] = {
        {100, 160, 0, 2000, 60}, {160, 100, 0, 2000, -60}, {5, 5, 3, 4.6, 0},
        {0.2, 0.5, 0, 1, std::nullopt}, {0, 1, 0, 1.5, std::nullopt}, {nan, 1, 0, 100, std::nullopt},
        {1, inf, 0, 100, std::nullopt}, {1, 2, 0, inf, std::nullopt}, {1, 2, 100, 0, std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(scrollPoints(r.oldV, r.newV, r.min, r.max), r.want) << r.oldV << " " << r.newV << " " << r.max;
}

// Vertical bar only unless a row says otherwise; scale 3 across, 2 down.
struct FollowCase {
    const char* name;
    // saved is the sample stored at anchoring, current the fresh read, and wantSaved what the pin
    // should store afterwards; samples list v, vMin, vMax, hasV, then h, hMin, hMax, hasH.
    ScrollSample saved, current;
    int wantX, wantY;
    bool moved;
    std::optional<QString> note;
    ScrollSample wantSaved;
};

class FollowScrollTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowScrollTest, MovesAgainstTheBarChangeAndSavesTheSample)
{
    const FollowCase& c = GetParam();
    PinRecord pin(1, 500, 400, QString());
    pin.anchorKind = QStringLiteral("scroll");
    pin.scroll = c.saved;
    // Scale 3 across and 2 down. In scrolled_down the bar rises 60 points, which moves the pin 120
    // pixels up, 400 to 280. In horizontal the bar falls 30, which moves the pin 90 pixels right,
    // 500 to 590.
    EXPECT_EQ(followScroll(pin, c.current, 3, 2), c.moved);
    EXPECT_EQ(pin.x, c.wantX);
    EXPECT_EQ(pin.y, c.wantY);
    EXPECT_EQ(pin.anchorNote, c.note);
    const ScrollSample& s = *pin.scroll;
    const ScrollSample& w = c.wantSaved;
    EXPECT_EQ(std::tie(s.v, s.vMin, s.vMax, s.hasV, s.h, s.hMin, s.hMax, s.hasH),
              std::tie(w.v, w.vMin, w.vMax, w.hasV, w.h, w.hMin, w.hMax, w.hasH));
}

const QString kUnmapped = QStringLiteral("normalized-unmapped");

// A bar takes part only if it was present at anchoring: each has flag keeps its saved value while
// the new numbers are stored anyway, and a missing vertical bar keeps the saved vertical numbers.
// On max_grew_min_kept the saved minimum 5 stays and only the maximum is updated, with no move. A
// fraction bar on 0..1 never moves the pin; a visible change marks it normalized-unmapped and a
// tiny one leaves no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowScrollTest,
    ::testing::Values(
        FollowCase{"scrolled_down", {100, 0, 2000, true}, {160, 0, 2000, true}, 500, 280, true, std::nullopt, {160, 0, 2000, true}},
        FollowCase{"scrolled_up", {160, 0, 2000, true}, {100, 0, 2000, true}, 500, 520, true, std::nullopt, {100, 0, 2000, true}},
        FollowCase{"unchanged", {100, 0, 2000, true}, {100, 0, 2000, true}, 500, 400, false, std::nullopt, {100, 0, 2000, true}},
        FollowCase{"max_grew_min_kept", {100, 5, 2000, true}, {100, 0, 2600, true}, 500, 400, false, std::nullopt, {100, 5, 2600, true}},
        FollowCase{"fraction_bar", {0.2, 0, 1, true}, {0.5, 0, 1, true}, 500, 400, false, kUnmapped, {0.5, 0, 1, true}},
        FollowCase{"fraction_bar_still", {0.2, 0, 1, true}, {0.20001, 0, 1, true}, 500, 400, false, std::nullopt, {0.20001, 0, 1, true}},
        FollowCase{"bar_gone_for_now", {100, 0, 2000, true}, {0, 0, 0, false, 7, 0, 50, true}, 500, 400, false, std::nullopt, {100, 0, 2000, true, 7, 0, 50, false}},
        FollowCase{"bar_absent_when_anchored", {0, 0, 0, false}, {300, 0, 900, true}, 500, 400, false, std::nullopt, {300, 0, 900, false}},
        FollowCase{"horizontal", {0, 0, 0, false, 40, 0, 800, true}, {0, 0, 0, false, 10, 0, 800, true}, 590, 400, true, std::nullopt, {0, 0, 0, false, 10, 0, 800, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FollowScroll, BarThatHidesAndShowsAgainDoesNotMoveThePin)
{
    PinRecord pin(1, 500, 400, QString());
    pin.scroll = ScrollSample{100, 0, 2000, true};
    followScroll(pin, ScrollSample{}, 1, 1);              // no bar in this sample
    // Because the vertical values stay saved while the bar is missing, its return at the old value
    // shows no change: no move and no note.
    EXPECT_FALSE(followScroll(pin, ScrollSample{100, 0, 2000, true}, 1, 1));
    EXPECT_EQ(pin.y, 400);
    EXPECT_FALSE(pin.anchorNote);
}

// A trusted fake tree and a probe that treats kOwnPid as its own process, shared by the follow
// tests.
class FollowAnchorsTest : public ::testing::Test {
protected:
    void SetUp() override { ax.isTrusted = true; }
    FakeAccessibility ax;
    AxProbe probe{&ax, kOwnPid};
    PinAnchors anchors;
};

TEST_F(FollowAnchorsTest, AxPinKeepsItsOffsetFromTheMovingElement)
{
    const Node e = ax.add(QRectF(200, 100, 80, 20), QStringLiteral("AXButton"));
    PinRecord pin(1, 0, 0, QString());
    // placed at global (210, 105) on a screen at (100, 50), scale 2
    pin.x = 220;
    pin.y = 110;
    QList<ActionItem> items{pin, BoxRecord{2, 1, 1, 5, 5, QStringLiteral("red"), 2, QStringLiteral("rect"), std::nullopt}};
    anchors.anchor(items, probe, 1, QPointF(210, 105), e, false, QSizeF(1000, 800));
    // Scale 2 both ways and the screen origin (100, 50), the geometry the pin was placed with.
    const AnchorGeometry geo{2, 2, 100, 50};

    EXPECT_FALSE(anchors.follow(items, probe, geo));   // nothing moved yet
    e->attrs.insert(AxAttribute::Frame, QRectF(230, 100, 80, 20));
    EXPECT_TRUE(anchors.follow(items, probe, geo));
    EXPECT_EQ(std::get<PinRecord>(items[0]).x, 280);   // 30 points right at scale 2
    EXPECT_EQ(std::get<PinRecord>(items[0]).y, 110);

    e->gone = true;   // the window closed: the pin stays where it was
    EXPECT_FALSE(anchors.follow(items, probe, geo));
    EXPECT_EQ(std::get<PinRecord>(items[0]).x, 280);

    e->gone = false;
    // A NaN coordinate or one of 1e12 is not taken as a new frame, so the pin keeps x 280.
    e->attrs.insert(AxAttribute::Frame, QRectF(std::numeric_limits<double>::quiet_NaN(), 100, 80, 20));
    EXPECT_FALSE(anchors.follow(items, probe, geo));
    e->attrs.insert(AxAttribute::Frame, QRectF(1e12, 100, 80, 20));
    EXPECT_FALSE(anchors.follow(items, probe, geo));
    EXPECT_EQ(std::get<PinRecord>(items[0]).x, 280);
}

TEST_F(FollowAnchorsTest, ScrollPinFollowsItsAreaAndOtherPinsStay)
{
    const Node area = ax.add(QRectF(0, 0, 1000, 800), QStringLiteral("AXScrollArea"));
    const Node bar = ax.addBar(area, true, 100, 0, 2000);
    const Node content = ax.add(QRectF(0, 0, 990, 790), QStringLiteral("AXGroup"), area);
    PinRecord web(2, 50, 60, QString());
    web.anchorKind = QStringLiteral("web");
    web.anchorKey = QStringLiteral("k");
    QList<ActionItem> items{PinRecord(1, 300, 500, QString()), web, PinRecord(3, 70, 80, QString())};
    // The content group fills nearly all of the 1000 x 800 canvas and lies in a scroll area with a
    // vertical bar, so pin 1 gets a scroll anchor.
    anchors.anchor(items, probe, 1, QPointF(150, 250), content, false, QSizeF(1000, 800));
    ASSERT_EQ(std::get<PinRecord>(items[0]).anchorKind, QStringLiteral("scroll"));

    FakeAccessibility::setBar(bar, 160, 0, 2000);
    EXPECT_TRUE(anchors.follow(items, probe, AnchorGeometry{2, 2, 0, 0}));
    EXPECT_EQ(std::get<PinRecord>(items[0]).y, 380);   // 60 points down the list at scale 2: 120 pixels up
    EXPECT_EQ(std::get<PinRecord>(items[0]).scroll->v, 160);
    // The web-anchored pin and the unanchored pin 3 keep their places.
    EXPECT_EQ(std::get<PinRecord>(items[1]).y, 60);
    EXPECT_EQ(std::get<PinRecord>(items[2]).y, 80);

    // With the area gone, the bar's move to 400 is ignored and the pin stays at 380.
    area->gone = true;
    FakeAccessibility::setBar(bar, 400, 0, 2000);
    EXPECT_FALSE(anchors.follow(items, probe, AnchorGeometry{2, 2, 0, 0}));
    EXPECT_EQ(std::get<PinRecord>(items[0]).y, 380);
}

TEST_F(FollowAnchorsTest, PinsInOneListShareOneReadPerPass)
{
    const Node area = ax.add(QRectF(0, 0, 1000, 800), QStringLiteral("AXScrollArea"));
    const Node bar = ax.addBar(area, true, 0, 0, 2000);
    const Node content = ax.add(QRectF(0, 0, 990, 790), QStringLiteral("AXGroup"), area);
    QList<ActionItem> items{PinRecord(1, 300, 500, QString()), PinRecord(2, 310, 600, QString())};
    anchors.anchor(items, probe, 1, QPointF(300, 500), content, false, QSizeF(1000, 800));
    anchors.anchor(items, probe, 2, QPointF(310, 600), content, false, QSizeF(1000, 800));
    FakeAccessibility::setBar(bar, 50, 0, 2000);
    const int before = ax.reads;
    // The default geometry moves each pin by the bar change in pixels: 50 points down the list
    // takes 500 to 450 and 600 to 550.
    EXPECT_TRUE(anchors.follow(items, probe, AnchorGeometry{}));
    const int onePass = ax.reads - before;
    EXPECT_EQ(std::get<PinRecord>(items[0]).y, 450);
    EXPECT_EQ(std::get<PinRecord>(items[1]).y, 550);
    EXPECT_EQ(onePass, 5);   // both bars of the area, and the vertical one's value, minimum and maximum
}

} // namespace
