// The canvas model without a window: conversions, mark bounds, ids, rescaling and the operations the
// controller calls.
#include "canvas/CanvasModel.h"
#include "canvas/DragBar.h"
#include <QJsonArray>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace {

// Arguments of one resolvePin call, kept so tests can check the pixel, global and frame values the
// model computed.
struct ResolveCall {
    int xPx, yPx;
    double scale;
    int gx, gy;
    std::optional<QList<int>> frame;
    int cgX, cgY;
};

// Host with scale 2 on both axes and origin (0, 0) unless a test changes them. windowAt ignores
// the point and gives the first listed window, and ocrNear always answers the nearby text. A
// window counts as a browser when its owner contains Chrome.
class FakeHost : public CanvasHost {
public:
    double sx = 2, sy = 2;
    int ox = 0, oy = 0;
    QList<WindowCandidate> windows;   // hit by the whole canvas
    QString nearby = QStringLiteral("Save");
    std::optional<QJsonObject> answer;
    QList<ResolveCall> resolves;

    double sessionScale() const override { return sx; }
    double sessionScaleY() const override { return sy; }
    int sessionOriginX() const override { return ox; }
    int sessionOriginY() const override { return oy; }
    std::optional<WindowCandidate> windowAt(int, int) const override
    {
        return windows.isEmpty() ? std::nullopt : std::optional<WindowCandidate>(windows.first());
    }
    QString ocrNear(int, int, double, int) const override { return nearby; }
    bool ownerIsBrowser(const QString& owner) const override { return owner.contains(QStringLiteral("Chrome")); }
    void resolvePin(int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> frame, int cgX, int cgY,
                    std::function<void(std::optional<QJsonObject>)> completion) override
    {
        resolves.append({xPx, yPx, scale, gx, gy, frame, cgX, cgY});
        // The completion runs before resolvePin returns, so a web anchor is already on the pin
        // when debugAddPin comes back.
        completion(answer);
    }
    bool captureThisSessionOn() const override { return false; }
    void setCaptureThisSession(bool) override {}
    bool passStickyOn() const override { return false; }
    QString agentEngineName() const override { return QStringLiteral("claude"); }
    // Runs done at once when one is given.
    void finish(bool, bool, std::function<void()> done) override { if (done) done(); }
    void cancelSession() override {}
};

// Counts what the widget side would be asked to do.
class RecordingModel : public CanvasModel {
public:
    int redraws = 0;
    QList<int> anchoredPins;
    // The overrides count redraw requests and list the ids of pins the model asks to anchor.
    void requestRedraw() override { ++redraws; }
    void rememberAnchor(int pinId, int, int, const std::optional<WindowCandidate>&) override { anchoredPins << pinId; }
};

class CanvasModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At scale 2 on a 900-point-high canvas, pixel (x, y) is point (x / 2, 900 - y / 2), with
        // pixel y counted from the top.
        model.boundsSize = QSizeF(1440, 900);
        model.controller = &host;
    }
    FakeHost host;
    RecordingModel model;
};

PinRecord pinAt(int id, int x, int y)
{
    return PinRecord(id, x, y, QString());
}

} // namespace

TEST_F(CanvasModelTest, ConvertsPointsToPixelsRoundingHalfAwayAndBackWithoutRounding)
{
    // 10.3 * 2 = 20.6 rounds to 21, and (900 - 880.2) * 2 = 39.6 rounds to 40. The way back halves
    // without rounding, so 21 gives 10.5.
    EXPECT_EQ(model.ptToPx(QPointF(10.3, 880.2)), QPoint(21, 40));
    EXPECT_EQ(model.pxToPt(21, 40), QPointF(10.5, 880));
    EXPECT_EQ(model.ptToPx(QPointF(0.25, 900)), QPoint(1, 0));   // 0.5 rounds away from zero
}

TEST_F(CanvasModelTest, WithoutControllerConvertsAtScaleOne)
{
    model.controller = nullptr;
    EXPECT_EQ(model.scale(), 1.0);
    EXPECT_EQ(model.scaleY(), 1.0);
    // At scale one, 10.3 rounds to 10 and 900 - 880.2 = 19.8 rounds to 20; pxToGlobal adds no
    // origin.
    EXPECT_EQ(model.ptToPx(QPointF(10.3, 880.2)), QPoint(10, 20));
    EXPECT_EQ(model.pxToPt(10, 20), QPointF(10, 880));
    EXPECT_EQ(model.pxToGlobal(10, 20), QPointF(10, 20));
}

TEST_F(CanvasModelTest, RefusedCoordinatesBecomeZeroPixels)
{
    // A NaN or far out-of-range coordinate yields pixel 0 on that axis.
    EXPECT_EQ(model.ptToPx(QPointF(std::nan(""), 1e300)), QPoint(0, 0));
}

TEST_F(CanvasModelTest, MarkRectBoundsWhatEachKindDraws)
{
    model.items = {pinAt(1, 200, 100), ArrowRecord{2, 0, 0, 100, 200, QStringLiteral("red"), 4},
                   BoxRecord{3, 20, 40, 100, 60, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt},
                   TextRecord{4, 20, 40, 100, 60, QStringLiteral("hi"), QStringLiteral("red")}};
    // pin at point (100, 850)
    EXPECT_EQ(model.markRect(0), QRectF(100 - 280, 850 - 160, 640, 360));
    // arrow ends (0, 900) and (50, 800)
    EXPECT_EQ(model.markRect(1), QRectF(-28, 800 - 28, 50 + 56, 100 + 56));
    // box: bottom-left corner is pixel (20, 100) -> point (10, 850); size 50 x 30 points
    EXPECT_EQ(model.markRect(2), QRectF(10 - 20, 850 - 20, 50 + 40, 30 + 40));
    // Text gets a margin of 16 points where a box gets 20 and an arrow 28. A pin gets an uneven
    // margin: 280 left, 360 right, 160 below and 200 above its point.
    EXPECT_EQ(model.markRect(3), QRectF(10 - 16, 850 - 16, 50 + 32, 30 + 32));
    // Indexes outside items give a null rectangle.
    EXPECT_TRUE(model.markRect(-1).isNull());
    EXPECT_TRUE(model.markRect(4).isNull());
}

TEST_F(CanvasModelTest, SpotlightOnlyForSpotlightBoxesInsideItems)
{
    model.items = {BoxRecord{1, 0, 0, 5, 5, QStringLiteral("red"), 4, QStringLiteral("spotlight"), std::nullopt},
                   BoxRecord{2, 0, 0, 5, 5, QStringLiteral("red"), 4, QStringLiteral("ellipse"), std::nullopt},
                   pinAt(3, 1, 1)};
    // Only a box whose shape is spotlight counts. Another shape, a pin and indexes outside items
    // do not.
    EXPECT_TRUE(model.isSpotlight(0));
    EXPECT_FALSE(model.isSpotlight(1));
    EXPECT_FALSE(model.isSpotlight(2));
    EXPECT_FALSE(model.isSpotlight(3));
    EXPECT_FALSE(model.isSpotlight(-1));
}

TEST_F(CanvasModelTest, DraftBoundsNeedBothEnds)
{
    EXPECT_TRUE(model.draftBounds().isNull());
    model.draftFrom = QPointF(100, 50);
    EXPECT_TRUE(model.draftBounds().isNull());
    model.draftTo = QPointF(40, 80);
    // The ends span x 40 to 100 and y 50 to 80. The bounds are that rectangle grown by 30 on every
    // side: (10, 20, 120, 90).
    EXPECT_EQ(model.draftBounds(), QRectF(10, 20, 120, 90));
}

TEST_F(CanvasModelTest, NewMarksTakeIdsInCreationOrderFromOne)
{
    // Arrows, boxes and pins all draw from one counter.
    model.addArrow(QPointF(10, 10), QPointF(20, 20));
    model.debugAddBox(QPointF(30, 30), QPointF(10, 50), QStringLiteral("ellipse"));
    model.debugAddPin(QPointF(5, 5));
    model.debugAddArrow(QPointF(1, 1), QPointF(2, 2));
    ASSERT_EQ(model.items.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(actionItemId(model.items[i]), i + 1);
    EXPECT_EQ(model.nextId, 5);
    EXPECT_TRUE(std::holds_alternative<ArrowRecord>(model.items[0]));
    EXPECT_TRUE(std::holds_alternative<BoxRecord>(model.items[1]));
    EXPECT_TRUE(std::holds_alternative<PinRecord>(model.items[2]));

    // Removing marks never gives an id back.
    model.items.removeLast();
    // nextId stayed 5 after the removal, so the new pin gets 5, not 4.
    model.debugAddPin(QPointF(5, 5));
    EXPECT_EQ(actionItemId(model.items.last()), 5);

    RecordingModel fresh;
    EXPECT_EQ(fresh.nextId, 1);
    EXPECT_TRUE(fresh.items.isEmpty());
}

TEST_F(CanvasModelTest, ArrowSelectsItselfScriptedHooksLeaveSelection)
{
    model.debugAddBox(QPointF(0, 0), QPointF(10, 10), QStringLiteral("rect"));
    model.debugAddPin(QPointF(5, 5));
    EXPECT_FALSE(model.selectedIndex.has_value());
    // Unlike the scripted adds above, which leave the selection unset, addArrow selects the new
    // arrow. Point (10, 900) is pixel (20, 0), and (20, 880) is pixel (40, 40).
    model.addArrow(QPointF(10, 900), QPointF(20, 880));
    EXPECT_EQ(model.selectedIndex, 2);
    const auto& arrow = std::get<ArrowRecord>(model.items[2]);
    EXPECT_EQ(QList<int>({arrow.fromX, arrow.fromY, arrow.toX, arrow.toY}), QList<int>({20, 0, 40, 40}));
    EXPECT_EQ(arrow.color, QStringLiteral("red"));
    EXPECT_EQ(arrow.width, 4);
    EXPECT_GE(model.redraws, 3);
}

TEST_F(CanvasModelTest, ScriptedBoxIsNormalisedWithoutMinimumSize)
{
    model.curColor = QStringLiteral("cyan");
    model.curWidth = 6;
    // The ends give pixels (200, 200) and (100, 100). The box is stored from its lower pixel
    // corner, as (100, 100) with size 100 x 100, whatever order the ends come in.
    model.debugAddBox(QPointF(100, 800), QPointF(50, 850), QStringLiteral("rect"));
    // Both ends on one point give a 0 x 0 box; scripted boxes have no minimum size.
    model.debugAddBox(QPointF(7, 7), QPointF(7, 7), QStringLiteral("spotlight"));
    const auto& box = std::get<BoxRecord>(model.items[0]);
    EXPECT_EQ(QList<int>({box.x, box.y, box.w, box.h}), QList<int>({100, 100, 100, 100}));
    // Colour and line width come from the pen settings current at the add.
    EXPECT_EQ(box.color, QStringLiteral("cyan"));
    EXPECT_EQ(box.width, 6);
    EXPECT_EQ(box.shape, QStringLiteral("rect"));
    EXPECT_FALSE(box.note.has_value());
    const auto& dot = std::get<BoxRecord>(model.items[1]);
    EXPECT_EQ(dot.w, 0);
    EXPECT_EQ(dot.h, 0);
}

TEST_F(CanvasModelTest, ScriptedPinCarriesContextAndAnchorsAtOnce)
{
    model.pinType = QStringLiteral("question");
    model.stepMode = true;
    host.windows = {WindowCandidate{QStringLiteral("Files"), QStringLiteral("Home"), {0, 0, 600, 400}}};
    // Point (100, 850) is pixel (200, 100). The pin takes the nearby text, the first window's
    // owner, title and frame, and the current pin type.
    model.debugAddPin(QPointF(100, 850));
    const auto& pin = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(pin.x, 200);
    EXPECT_EQ(pin.y, 100);
    EXPECT_EQ(pin.ocrNearby, QStringLiteral("Save"));
    EXPECT_EQ(pin.windowOwner, QStringLiteral("Files"));
    EXPECT_EQ(pin.windowTitle, QStringLiteral("Home"));
    EXPECT_EQ(pin.windowFrame, QList<int>({0, 0, 600, 400}));
    EXPECT_EQ(pin.pinType, QStringLiteral("question"));
    EXPECT_EQ(pin.anchorKind, QStringLiteral("viewport"));
    EXPECT_EQ(pin.status, QStringLiteral("open"));
    // Step mode is on, yet the scripted pin adds no step mark.
    EXPECT_TRUE(model.stepMarks.isEmpty());
    // The anchor is recorded once, for the new pin's id.
    EXPECT_EQ(model.anchoredPins, QList<int>({1}));
    EXPECT_TRUE(host.resolves.isEmpty());   // not a browser window
}

TEST_F(CanvasModelTest, ScriptedPinWithoutControllerHasNoContext)
{
    model.controller = nullptr;
    // At scale one, point (3, 890) is pixel (3, 10). With no host there is no nearby text and no
    // window.
    model.debugAddPin(QPointF(3, 890));
    const auto& pin = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(pin.x, 3);
    EXPECT_EQ(pin.y, 10);
    EXPECT_EQ(pin.ocrNearby, QString());
    EXPECT_FALSE(pin.windowOwner.has_value());
}

TEST_F(CanvasModelTest, ScriptedPinInBrowserAsksBridgeAndTakesTheWebAnchor)
{
    host.ox = 1440;
    host.oy = -200;
    host.sx = host.sy = 2;
    host.windows = {WindowCandidate{QStringLiteral("Google Chrome"), QStringLiteral("Docs"), {10, 20, 800, 600}}};
    host.answer = QJsonObject{{QStringLiteral("key"), QStringLiteral("css:#save")}, {QStringLiteral("url"), QStringLiteral("u")}};
    // These halves give whole pixels: 100.5 * 2 = 201 and (900 - 849.5) * 2 = 101.
    model.debugAddPin(QPointF(100.5, 849.5));   // pixel (201, 101)
    ASSERT_EQ(host.resolves.size(), 1);
    const ResolveCall& call = host.resolves.first();
    EXPECT_EQ(call.xPx, 201);
    EXPECT_EQ(call.yPx, 101);
    EXPECT_EQ(call.scale, 2);
    EXPECT_EQ(call.gx, 1440 + 101);   // 100.5 rounds away from zero
    // Global y is the origin plus the top-down point, 900 - 849.5 = 50.5, rounded to 51.
    EXPECT_EQ(call.gy, -200 + 51);
    EXPECT_EQ(call.frame, QList<int>({10, 20, 800, 600}));
    // cgX and cgY are the host's origin.
    EXPECT_EQ(call.cgX, 1440);
    EXPECT_EQ(call.cgY, -200);
    const auto& pin = std::get<PinRecord>(model.items[0]);
    // The answer's key makes the pin a web anchor, and the whole answer is kept as its page info.
    EXPECT_EQ(pin.anchorKind, QStringLiteral("web"));
    EXPECT_EQ(pin.anchorKey, QStringLiteral("css:#save"));
    EXPECT_EQ(pin.pageInfo, host.answer);
}

TEST_F(CanvasModelTest, WebBackfillWithoutKeyStoresPageButKeepsAnchor)
{
    model.items = {pinAt(4, 1, 1)};
    const QJsonObject nullKey{{QStringLiteral("key"), QJsonValue::Null}, {QStringLiteral("title"), QStringLiteral("t")}};
    // A null key is not a key: the page info is stored, but the anchor stays viewport.
    model.webBackfill(0, 4, nullKey);
    const auto& pin = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(pin.anchorKind, QStringLiteral("viewport"));
    EXPECT_EQ(pin.pageInfo, nullKey);
}

TEST_F(CanvasModelTest, WebBackfillFindsItsPinByIdAfterEarlierMarksWentAway)
{
    // pin 3 was placed at index 2; the arrow before it is deleted while the page answer is on its way
    model.items = {ArrowRecord{1, 0, 0, 9, 9, QStringLiteral("red"), 4}, pinAt(2, 5, 5), pinAt(3, 7, 7)};
    model.items.removeAt(0);
    const QJsonObject keyed{{QStringLiteral("key"), QStringLiteral("css:#buy")}};
    testing::internal::CaptureStderr();
    // Index 2 is stale after the removal. The pin is found by id 3 at index 1, and the success is
    // logged on stderr with the pin id and key.
    model.webBackfill(2, 3, keyed);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("tavu-bridge backfill: OK pin 3 key=css:#buy"),
              std::string::npos);
    EXPECT_EQ(std::get<PinRecord>(model.items[1]).anchorKind, QStringLiteral("web"));
    EXPECT_EQ(std::get<PinRecord>(model.items[1]).anchorKey, QStringLiteral("css:#buy"));
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).anchorKind, QStringLiteral("viewport"));
    // The other pin is left alone, page info included.
    EXPECT_FALSE(std::get<PinRecord>(model.items[0]).pageInfo);

    // the pin itself is gone: nothing changes, whatever now sits at its index
    model.items.removeAt(1);
    testing::internal::CaptureStderr();
    // With pin 3 gone, neither the stale index nor the index now holding pin 2 is written. Each
    // call logs a SKIP with the index, the id and the item count.
    model.webBackfill(1, 3, keyed);
    model.webBackfill(0, 3, keyed);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("tavu-bridge backfill: SKIP idx=1 pinId=3 items=1"), std::string::npos);
    EXPECT_NE(log.find("tavu-bridge backfill: SKIP idx=0 pinId=3 items=1"), std::string::npos);
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).anchorKind, QStringLiteral("viewport"));
}

TEST_F(CanvasModelTest, WebBackfillLogsAPageKeyWithItsControlCharactersEscaped)
{
    model.items = {pinAt(1, 1, 1)};
    testing::internal::CaptureStderr();
    model.webBackfill(0, 1, QJsonObject{{QStringLiteral("key"), QStringLiteral("a\nquillfen: forged\r\x1b[2J")}});
    const std::string log = testing::internal::GetCapturedStderr();
    // Each control character is written to the log as an escape, so the entry stays on one line.
    // The stored key keeps the raw characters.
    EXPECT_NE(log.find("key=a\\nquillfen: forged\\r\\x1b[2J\n"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).anchorKey, QStringLiteral("a\nquillfen: forged\r\x1b[2J"));
}

TEST_F(CanvasModelTest, RescaleOnEmptyCanvasDoesNothing)
{
    model.rescalePixels(2, 3);
    EXPECT_TRUE(model.items.isEmpty());
}

TEST_F(CanvasModelTest, RescaleMultipliesPixelGeometryPerAxisOnly)
{
    PinRecord pin = pinAt(1, 11, 21);
    pin.anchorDX = 3;
    model.items = {pin, ArrowRecord{2, 1, 2, 3, 4, QStringLiteral("red"), 4},
                   BoxRecord{3, 5, 6, 7, 8, QStringLiteral("red"), 2, QStringLiteral("rect"), std::nullopt},
                   TextRecord{4, 9, 10, 11, 12, QStringLiteral("t"), QStringLiteral("red")}};
    model.stepMarks = {QPoint(11, 21)};
    // x is scaled by 2 and y by 1. Positions and sizes change; line widths and the pin's anchor
    // offset do not.
    model.rescalePixels(2, 1);
    const auto& p = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(QPoint(p.x, p.y), QPoint(22, 21));
    EXPECT_EQ(p.anchorDX, 3);
    const auto& a = std::get<ArrowRecord>(model.items[1]);
    // Arrow (1, 2)-(3, 4) becomes (2, 2)-(6, 4) and keeps width 4.
    EXPECT_EQ(QList<int>({a.fromX, a.fromY, a.toX, a.toY, a.width}), QList<int>({2, 2, 6, 4, 4}));
    const auto& b = std::get<BoxRecord>(model.items[2]);
    EXPECT_EQ(QList<int>({b.x, b.y, b.w, b.h, b.width}), QList<int>({10, 6, 14, 8, 2}));
    const auto& t = std::get<TextRecord>(model.items[3]);
    EXPECT_EQ(QList<int>({t.x, t.y, t.w, t.h}), QList<int>({18, 10, 22, 12}));
    // Step marks move with their pins so that the step crops land on them.
    EXPECT_EQ(model.stepMarks, QList<QPoint>({QPoint(22, 21)}));

    // Products round half away from zero.
    model.items = {pinAt(1, 3, -3)};
    // 3 * 0.5 = 1.5 becomes 2, and -3 * 0.5 = -1.5 becomes -2.
    model.rescalePixels(0.5, 0.5);
    const auto& q = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(QPoint(q.x, q.y), QPoint(2, -2));
}

TEST_F(CanvasModelTest, WebWatchesListWebPinsWithKeysInOrder)
{
    PinRecord web = pinAt(2, 0, 0);
    web.anchorKind = QStringLiteral("web");
    web.anchorKey = QStringLiteral("k2");
    web.anchorDX = 1.5;
    web.anchorDY = -2;
    PinRecord keyless = pinAt(3, 0, 0);
    keyless.anchorKind = QStringLiteral("web");
    PinRecord ax = pinAt(4, 0, 0);
    ax.anchorKind = QStringLiteral("ax");
    ax.anchorKey = QStringLiteral("AXButton");
    model.items = {pinAt(1, 0, 0), web, keyless, ax};
    // Only pin 2 qualifies. Pin 1 is a viewport pin, pin 3 is web but has no key, and pin 4 is
    // anchored ax.
    const QList<WatchEntry> watches = model.webWatches();
    ASSERT_EQ(watches.size(), 1);
    // Each watch carries the id, the key and the anchor offsets as dx and dy.
    EXPECT_EQ(watches[0].toJson(), (QJsonObject{{"id", 2}, {"key", "k2"}, {"dx", 1.5}, {"dy", -2.0}}));
}

TEST_F(CanvasModelTest, ApplyWebMovesPinsByTrackedPositions)
{
    host.ox = 100;
    host.oy = 50;
    PinRecord withPage = pinAt(7, 0, 0);
    withPage.pageInfo = QJsonObject{{QStringLiteral("url"), QStringLiteral("u")}, {QStringLiteral("pageX"), 1}};
    model.items = {pinAt(5, 0, 0), pinAt(6, 0, 0), withPage};

    struct Case {
        const char* name;
        QJsonObject position;
        bool applied;
    };
    // A position is applied only when ok is true or 1, both screen coordinates are numbers in
    // range and the id names a pin. Text, 0, false, an x of 1e300 or id 99 change nothing and ask
    // for no redraw.
    const QList<Case> cases = {
        {"ok true", {{"ok", true}, {"id", 5}, {"screenX", 110.25}, {"screenY", 60}}, true},
        {"ok 1", {{"ok", 1}, {"id", 6}, {"screenX", 120}, {"screenY", 70}}, true},
        {"ok false", {{"ok", false}, {"id", 5}, {"screenX", 300}, {"screenY", 300}}, false},
        {"ok 0", {{"ok", 0}, {"id", 5}, {"screenX", 300}, {"screenY", 300}}, false},
        {"ok text", {{"ok", "yes"}, {"id", 5}, {"screenX", 300}, {"screenY", 300}}, false},
        {"x text", {{"ok", true}, {"id", 5}, {"screenX", "1"}, {"screenY", 300}}, false},
        {"x too large", {{"ok", true}, {"id", 5}, {"screenX", 1e300}, {"screenY", 300}}, false},
        {"unknown id", {{"ok", true}, {"id", 99}, {"screenX", 300}, {"screenY", 300}}, false},
    };
    for (const Case& c : cases) {
        // Each case starts from a zero redraw count, so the count shows whether that position was
        // applied.
        const QList<ActionItem> before = model.items;
        model.redraws = 0;
        model.applyWeb({c.position});
        EXPECT_EQ(model.redraws > 0, c.applied) << c.name;
        if (!c.applied) {
            EXPECT_EQ(model.items.size(), before.size()) << c.name;
        }
    }
    const auto& a = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(QPoint(a.x, a.y), QPoint(21, 20));   // (110.25 - 100) * 2 = 20.5 -> 21
    // Applying a position leaves pin 5 with an empty page-info object rather than none.
    EXPECT_EQ(a.pageInfo, QJsonObject());
    const auto& b = std::get<PinRecord>(model.items[1]);
    // (120 - 100) * 2 = 40 and (70 - 50) * 2 = 40: the screen point minus the origin, times the
    // scale, with no flip.
    EXPECT_EQ(QPoint(b.x, b.y), QPoint(40, 40));

    // Page coordinates replace their old values and keep every other key; no move, no redraw.
    model.redraws = 0;
    // Screen (100, 50) equals the origin, so pin 7 stays at pixel (0, 0) and nothing is redrawn.
    // pageX is replaced, scrollY is added and other is not copied.
    model.applyWeb({QJsonObject{{"ok", true}, {"id", 7}, {"screenX", 100}, {"screenY", 50},
                                {"pageX", 9}, {"scrollY", 4}, {"other", 1}}});
    EXPECT_EQ(model.redraws, 0);
    EXPECT_EQ(std::get<PinRecord>(model.items[2]).pageInfo,
              (QJsonObject{{"url", "u"}, {"pageX", 9}, {"scrollY", 4}}));
}

TEST_F(CanvasModelTest, RefreshPinSignsFillsOnlyPlaceholders)
{
    PinRecord waiting(1, 0, 0, QStringLiteral("OCR…"));
    PinRecord done(2, 0, 0, QStringLiteral("Cancel"));
    PinRecord empty(3, 0, 0, QString());
    model.items = {waiting, done, empty};
    // Only the placeholder is replaced, by the host's nearby text. Real text and empty text stay,
    // and one redraw covers the whole pass.
    model.refreshPinSigns();
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).ocrNearby, QStringLiteral("Save"));
    EXPECT_EQ(std::get<PinRecord>(model.items[1]).ocrNearby, QStringLiteral("Cancel"));
    EXPECT_EQ(std::get<PinRecord>(model.items[2]).ocrNearby, QString());
    EXPECT_EQ(model.redraws, 1);

    model.controller = nullptr;
    model.items = {waiting};
    // Without a host the placeholder is cleared to empty, and the pass still asks for a redraw.
    model.refreshPinSigns();
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).ocrNearby, QString());
    EXPECT_EQ(model.redraws, 2);
}

// draggedOrigin moves the origin by the pointer's offset from the grab point and keeps the bar 4
// points inside the container.
TEST(DragBarGeometry, ClampsFourPointsInsideTheContainer)
{
    struct Case {
        const char* name;
        QPointF origin, p, grab;
        QSizeF container, bar;
        QPointF expected;
    };
    // Inside: (100, 100) + (30 - 10, 10 - 5) = (120, 105). Past right and bottom, x clamps to 800
    // - 200 - 4 = 596 and y to 600 - 40 - 4 = 556. In the narrow container the right limit, 100 -
    // 200 - 4 = -104, lies below the left limit 4, and the right limit wins.
    const QList<Case> cases = {
        {"inside", {100, 100}, {30, 10}, {10, 5}, {800, 600}, {200, 40}, {120, 105}},
        {"past left and top", {10, 10}, {0, 0}, {50, 30}, {800, 600}, {200, 40}, {4, 4}},
        {"past right and bottom", {500, 500}, {400, 300}, {0, 0}, {800, 600}, {200, 40}, {596, 556}},
        {"narrow container", {0, 0}, {0, 0}, {0, 0}, {100, 600}, {200, 40}, {-104, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragBar::draggedOrigin(c.origin, c.p, c.grab, c.container, c.bar), c.expected) << c.name;
}
