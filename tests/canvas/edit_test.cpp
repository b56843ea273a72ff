// Editing on the model without a window: move and resize arithmetic, the click-or-drag threshold, the
// gestures of each tool mode, the operations they end in, and the keys' table.
#include "canvas/CanvasKeys.h"
#include "canvas/CanvasModel.h"
#include "canvas/MarkEditing.h"
#include "FakeCanvasHost.h"
#include <gtest/gtest.h>

namespace {

// Records the widget-side calls editing makes.
class EditingModel : public CanvasModel {
public:
    // Counts whole-canvas redraws, while redrawRects lists the partial ones.
    int redraws = 0;
    QList<QRectF> redrawRects;
    QStringList calls;   // note and focus hooks, in order
    QList<int> anchoredPins;
    // Work posted through weakPoster waits here until runNextTurn, so tests can check state before
    // and after the deferred step.
    QList<std::function<void(CanvasModel*)>> nextTurn;
    bool noteOpen = false;

    void requestRedraw() override { ++redraws; }
    void requestRedrawRect(const QRectF& r) override { redrawRects << r; }
    void rememberAnchor(int pinId, int, int, const std::optional<WindowCandidate>&) override { anchoredPins << pinId; }
    Poster weakPoster() override
    {
        // The poster only queues the work. Nothing runs until the test calls runNextTurn.
        return [this](std::function<void(CanvasModel*)> work) { nextTurn << work; };
    }
    void runNextTurn()
    {
        // Copying the queue and clearing it first means work posted while these run waits for the
        // next call.
        const auto work = nextTurn;
        nextTurn.clear();
        for (const auto& w : work)
            w(this);
    }
    void endNoteEditing() override
    {
        // Logs "commit" only when an editor was open, so tests can tell whether an open note was
        // committed.
        if (noteOpen)
            calls << QStringLiteral("commit");
        noteOpen = false;
    }
    void beginNoteEditing(int index, QPointF at) override
    {
        calls << QStringLiteral("edit %1 at %2,%3").arg(index).arg(at.x()).arg(at.y());
        noteOpen = true;
    }
    void fillNoteText(const QString& text) override { calls << QStringLiteral("fill ") + text; }
    void bringForward() override { calls << QStringLiteral("forward"); }
    void makeFirstResponder() override { calls << QStringLiteral("responder"); }
};

// Canvas 1000 x 800 points at scale 2.
class EditTest : public ::testing::Test {
protected:
    // With bounds 1000 x 800 and scale 2, point (x, y) maps to pixel (2x, 2(800 - y)). For
    // example, (100, 700) becomes (200, 200).
    void SetUp() override
    {
        host.sx = host.sy = 2;
        model.boundsSize = QSizeF(1000, 800);
        model.controller = &host;
    }
    FakeCanvasHost host;
    EditingModel model;
};

BoxRecord boxPx(int x, int y, int w, int h)
{
    // Id 7, the ellipse shape and the note "n" are checked after each edit to show the edit keeps
    // them.
    return BoxRecord{7, x, y, w, h, QStringLiteral("yellow"), 6, QStringLiteral("ellipse"), QStringLiteral("n")};
}

} // namespace

TEST_F(EditTest, MoveShiftsEachKindInPixelsRoundedHalfAway)
{
    PinRecord pin(1, 100, 100, QString());
    pin.anchorDX = 1.5;
    pin.anchorDY = 2;
    const auto movedPin = std::get<PinRecord>(movedMark(model, pin, QPointF(10, 5)));
    // Moving (10, 5) points adds 20 pixels to x but subtracts 10 from y, because pixel y runs
    // down. anchorDX becomes 1.5 + 10 and anchorDY becomes 2 - 5.
    EXPECT_EQ(QPoint(movedPin.x, movedPin.y), QPoint(120, 90));
    EXPECT_DOUBLE_EQ(movedPin.anchorDX, 11.5);   // points, y downwards
    EXPECT_DOUBLE_EQ(movedPin.anchorDY, -3);

    const auto arrow = std::get<ArrowRecord>(
        movedMark(model, ArrowRecord{2, 10, 20, 30, 40, QStringLiteral("red"), 4}, QPointF(0.25, -0.25)));
    // A quarter point is half a pixel, and halves round away from zero. So +0.25 on x gives +1,
    // and -0.25 on y (pixel +0.5) also gives +1.
    EXPECT_EQ(QList<int>({arrow.fromX, arrow.fromY, arrow.toX, arrow.toY}), QList<int>({11, 21, 31, 41}));
    const auto back = std::get<ArrowRecord>(
        movedMark(model, ArrowRecord{2, 10, 20, 30, 40, QStringLiteral("red"), 4}, QPointF(-0.25, 0.25)));
    // The reverse shift rounds -0.5 pixel to -1 on both axes, giving 9 and 19.
    EXPECT_EQ(QList<int>({back.fromX, back.fromY}), QList<int>({9, 19}));

    const auto box = std::get<BoxRecord>(movedMark(model, boxPx(100, 100, 50, 60), QPointF(-3, 4)));
    // (-3, 4) points become -6 and -8 pixels: 100 goes to 94 and 92, while size and note stay.
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(94, 92, 50, 60));
    EXPECT_EQ(box.note, QStringLiteral("n"));
    const auto label = std::get<TextRecord>(
        movedMark(model, TextRecord{3, 0, 0, 10, 10, QStringLiteral("t"), QStringLiteral("red")}, QPointF(1, 1)));
    // Pixel y may go negative: 0 minus 2 gives -2, with no clamp.
    EXPECT_EQ(QPoint(label.x, label.y), QPoint(2, -2));
}

TEST_F(EditTest, ResizeKeepsTheOppositeCornerWithMinimumSizes)
{
    // box pixels (200, 200, 100, 100) = view rect (100, 650)-(150, 700)
    struct Case {
        const char* name;
        QString handle;
        QPointF p;
        QRect expected;   // pixels
    };
    const QList<Case> cases = {
        {"se outward", QStringLiteral("se"), {170, 640}, {200, 200, 140, 120}},
        {"nw keeps the bottom right", QStringLiteral("nw"), {90, 710}, {180, 180, 120, 120}},
        {"ne keeps the bottom left", QStringLiteral("ne"), {160, 705}, {200, 190, 120, 110}},
        {"sw keeps the top right", QStringLiteral("sw"), {95, 640}, {190, 200, 110, 120}},
        {"se past the fixed corner flips", QStringLiteral("se"), {80, 720}, {160, 160, 40, 40}},
        {"unknown handle acts as se", QStringLiteral("zz"), {170, 640}, {200, 200, 140, 120}},
        {"never below 4 points while dragging", QStringLiteral("se"), {101, 699}, {200, 194, 8, 8}},
    };
    for (const Case& c : cases) {
        const auto r = std::get<BoxRecord>(resizedMark(model, boxPx(200, 200, 100, 100), c.handle, c.p));
        EXPECT_EQ(QRect(r.x, r.y, r.w, r.h), c.expected) << c.name;
        EXPECT_EQ(r.id, 7) << c.name;
        EXPECT_EQ(r.shape, QStringLiteral("ellipse")) << c.name;
        EXPECT_EQ(r.note, QStringLiteral("n")) << c.name;
    }
    // at a fine scale the 4-point floor is below 4 pixels; the stored size still keeps 4 pixels
    host.sx = host.sy = 0.5;
    const auto tiny = std::get<BoxRecord>(resizedMark(model, boxPx(50, 50, 50, 50), QStringLiteral("se"), {100.5, 699.5}));
    // At scale 0.5 the 4-point floor is 2 pixels, yet the stored size is 4 pixels.
    EXPECT_EQ(QSize(tiny.w, tiny.h), QSize(4, 4));

    host.sx = host.sy = 2;
    const auto label = std::get<TextRecord>(resizedMark(
        model, TextRecord{3, 200, 200, 100, 100, QStringLiteral("t"), QStringLiteral("cyan")}, QStringLiteral("se"),
        {170, 640}));
    EXPECT_EQ(QRect(label.x, label.y, label.w, label.h), QRect(200, 200, 140, 120));
    EXPECT_EQ(label.text, QStringLiteral("t"));
}

TEST_F(EditTest, ResizeMovesOneArrowEndAndLeavesPins)
{
    const ArrowRecord a{2, 10, 20, 30, 40, QStringLiteral("red"), 4};
    const auto start = std::get<ArrowRecord>(resizedMark(model, a, QStringLiteral("start"), {50.2, 700}));
    // The "start" handle moves the from end to the pointer: (50.2, 700) becomes pixel (100, 200).
    // The to end stays.
    EXPECT_EQ(QList<int>({start.fromX, start.fromY, start.toX, start.toY}), QList<int>({100, 200, 30, 40}));
    // Any other handle name, such as "nw", moves the to end instead.
    const auto end = std::get<ArrowRecord>(resizedMark(model, a, QStringLiteral("nw"), {50.2, 700}));
    EXPECT_EQ(QList<int>({end.fromX, end.fromY, end.toX, end.toY}), QList<int>({10, 20, 100, 200}));
    const auto pin = std::get<PinRecord>(resizedMark(model, PinRecord(1, 5, 6, QString()), QStringLiteral("se"), {0, 0}));
    // A pin ignores resizing and keeps its position.
    EXPECT_EQ(QPoint(pin.x, pin.y), QPoint(5, 6));
}

TEST(ClickThreshold, BelowSevenPixelsIsAClick)
{
    // The travel in points times the horizontal scale must stay under 7 pixels. So 6.9 x 1 and
    // 3.45 x 2 are clicks, while 7 x 1 and 3.5 x 2 are drags.
    EXPECT_TRUE(isClickNotDrag({0, 0}, {6.9, 0}, 1));
    EXPECT_FALSE(isClickNotDrag({0, 0}, {7, 0}, 1));
    EXPECT_TRUE(isClickNotDrag({0, 0}, {3.45, 0}, 2));
    EXPECT_FALSE(isClickNotDrag({0, 0}, {3.5, 0}, 2));
    EXPECT_FALSE(isClickNotDrag({0, 0}, {0, 3.5}, 2));   // the horizontal scale counts on both axes
}

TEST_F(EditTest, ReleaseUnderSevenPixelsPlacesAPinAtThePressInEveryDrawingMode)
{
    for (int mode = 1; mode <= 4; ++mode) {
        model.items.clear();
        model.drawMode = mode;
        model.pointerDown({100, 700});
        // 3.45 points at scale 2 is 6.9 pixels, so the release places a pin at the press point,
        // (100, 700) → pixel (200, 200), not at the release.
        model.pointerDragged({103.45, 700});
        model.pointerUp();
        ASSERT_EQ(model.items.size(), 1) << mode;
        const auto* pin = std::get_if<PinRecord>(&model.items[0]);
        ASSERT_NE(pin, nullptr) << mode;
        EXPECT_EQ(QPoint(pin->x, pin->y), QPoint(200, 200)) << mode;
        EXPECT_FALSE(model.draftFrom || model.draftTo) << mode;
    }
    model.items.clear();
    model.drawMode = 2;
    model.pointerDown({100, 700});
    // 3.5 points is 7 pixels, just enough to count as a drag.
    model.pointerDragged({103.5, 700});
    model.pointerUp();
    ASSERT_EQ(model.items.size(), 1);
    const auto& box = std::get<BoxRecord>(model.items[0]);
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(200, 200, 7, 0));   // no minimum size at creation
}

TEST_F(EditTest, DragsCreateTheToolsMarkInCurrentColourAndWidth)
{
    struct Case {
        int mode;
        QString shape;   // empty: an arrow
    };
    model.curColor = QStringLiteral("cyan");
    model.curWidth = 6;
    for (const Case& c : QList<Case>{{1, {}}, {2, "rect"}, {3, "ellipse"}, {4, "spotlight"}}) {
        model.items.clear();
        model.calls.clear();
        model.drawMode = c.mode;
        model.pointerDown({150, 650});   // drawn from bottom right to top left
        model.pointerDragged({120, 660});
        model.pointerDragged({100, 700});
        model.pointerUp();
        ASSERT_EQ(model.items.size(), 1) << c.mode;
        EXPECT_EQ(model.selectedIndex, 0) << c.mode;
        if (c.shape.isEmpty()) {
            const auto& a = std::get<ArrowRecord>(model.items[0]);
            // The arrow keeps the drag's direction: from the press (150, 650), pixel (300, 300),
            // to the release (100, 700), pixel (200, 200).
            EXPECT_EQ(QList<int>({a.fromX, a.fromY, a.toX, a.toY}), QList<int>({300, 300, 200, 200}));
            EXPECT_EQ(a.color, QStringLiteral("cyan"));
            EXPECT_EQ(a.width, 6);
            EXPECT_TRUE(model.calls.filter(QStringLiteral("edit")).isEmpty());   // arrows get no note editor
        } else {
            const auto& b = std::get<BoxRecord>(model.items[0]);
            // Boxes are normalised, so the reversed drag still gives top-left (200, 200) and size
            // 100 x 100.
            EXPECT_EQ(QRect(b.x, b.y, b.w, b.h), QRect(200, 200, 100, 100)) << c.mode;
            EXPECT_EQ(b.shape, c.shape);
            EXPECT_EQ(b.color, QStringLiteral("cyan"));
            EXPECT_EQ(b.width, 6);
            EXPECT_EQ(b.note, std::nullopt);
            EXPECT_EQ(model.calls.last(), QStringLiteral("edit 0 at 100,700"));   // editor at the drag's end
        }
    }
}

TEST_F(EditTest, DraftRedrawsTheDraftGrownBy30OrAllForSpotlights)
{
    model.drawMode = 2;
    model.pointerDown({100, 100});
    EXPECT_EQ(model.redraws, 0);
    EXPECT_TRUE(model.redrawRects.isEmpty());
    // The draft at the press is the single point (100, 100). Its rect grown by 30 is (70, 70, 60,
    // 60), and united with the new draft (100, 100) to (150, 120) grown by 30 it gives (70, 70) to
    // (180, 150).
    model.pointerDragged({150, 120});
    ASSERT_EQ(model.redrawRects.size(), 1);
    EXPECT_EQ(model.redrawRects[0], QRectF(70, 70, 110, 80));   // old: the press point grown by 30
    model.pointerDragged({140, 90});
    // The old draft grown is (70, 70) to (180, 150) and the new draft (100, 90) to (140, 100)
    // grown is (70, 60) to (170, 130). Their union has height 90.
    EXPECT_EQ(model.redrawRects[1], QRectF(70, 60, 110, 90));   // old and new together

    model.drawMode = 4;
    // A spotlight draft redraws the whole canvas instead of adding a partial rect.
    model.pointerDragged({200, 200});
    EXPECT_EQ(model.redrawRects.size(), 2);
    EXPECT_EQ(model.redraws, 1);

    // select and text modes draw nothing
    model.pointerUp();
    model.drawMode = 0;
    model.draftFrom = QPointF(1, 1);
    model.pointerDragged({300, 300});
    // After the release, a drag in select mode does not grow a draft even when draftFrom is set by
    // hand.
    EXPECT_EQ(model.draftTo, std::nullopt);
}

TEST_F(EditTest, PinPlacementCarriesContextOpensEditorAndAnchorsNextTurn)
{
    host.window = WindowCandidate{QStringLiteral("Editor"), QStringLiteral("main.cpp"), {10, 20, 300, 400}};
    model.pinType = QStringLiteral("question");
    model.drawMode = 1;
    model.pointerDown({100.3, 700});
    model.pointerUp();
    ASSERT_EQ(model.items.size(), 1);
    const auto& pin = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(pin.id, 1);
    EXPECT_EQ(QPoint(pin.x, pin.y), QPoint(201, 200));
    EXPECT_EQ(pin.ocrNearby, QStringLiteral("Save changes"));
    // 100.3 x 2 = 200.6 rounds to 201, and the recognised-text query uses that same pixel.
    EXPECT_EQ(host.ocrQueries, QList<QPoint>({QPoint(201, 200)}));
    EXPECT_EQ(pin.windowOwner, QStringLiteral("Editor"));
    EXPECT_EQ(pin.windowTitle, QStringLiteral("main.cpp"));
    EXPECT_EQ(pin.windowFrame, QList<int>({10, 20, 300, 400}));
    EXPECT_EQ(pin.pinType, QStringLiteral("question"));
    EXPECT_EQ(pin.anchorKind, QStringLiteral("viewport"));
    EXPECT_EQ(pin.note, std::nullopt);
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.nextId, 2);
    EXPECT_TRUE(model.stepMarks.isEmpty());
    // The overlay is brought forward before the note editor opens at the press point in view
    // units.
    EXPECT_EQ(model.calls, QStringList({"forward", "edit 0 at 100.3,700"}));
    EXPECT_TRUE(host.resolves.isEmpty());   // not a browser
    EXPECT_TRUE(model.anchoredPins.isEmpty());
    model.runNextTurn();
    // Anchoring is deferred to the next turn through the poster and runs only when that turn runs.
    EXPECT_EQ(model.anchoredPins, QList<int>({1}));
}

TEST_F(EditTest, PinInBrowserAsksTheBridgeWithGlobalPoints)
{
    host.ox = -1920;
    host.oy = 100;
    // A browser owner makes the pin ask the fake bridge for a web anchor.
    host.window = WindowCandidate{QStringLiteral("Google Chrome"), QStringLiteral("Docs"), {0, 0, 800, 600}};
    host.answer = QJsonObject{{QStringLiteral("key"), QStringLiteral("#save")}};
    model.addPin({100.5, 700.25});   // pixels (201, 200)
    ASSERT_EQ(host.resolves.size(), 1);
    const auto& r = host.resolves[0];
    EXPECT_EQ(QPoint(r.xPx, r.yPx), QPoint(201, 200));
    EXPECT_EQ(r.scale, 2);
    // The global point is the host offset plus the rounded point: x 100.5 rounds to 101, and y
    // (800 - 700.25) = 99.75 rounds to 100.
    EXPECT_EQ(QPoint(r.gx, r.gy), QPoint(-1920 + 101, 100 + 100));   // 100.5 rounds away from zero
    EXPECT_EQ(r.frame, QList<int>({0, 0, 800, 600}));
    EXPECT_EQ(QPoint(r.cgX, r.cgY), QPoint(-1920, 100));
    model.runNextTurn();   // the back-fill, then the anchor
    const auto& pin = std::get<PinRecord>(model.items[0]);
    EXPECT_EQ(pin.anchorKind, QStringLiteral("web"));
    EXPECT_EQ(pin.anchorKey, QStringLiteral("#save"));
}

TEST_F(EditTest, StepModeRecordsPinsOnlyAndUndoKeepsStepMarksAndIds)
{
    model.stepMode = true;
    // Only pins record step marks: (100, 700) and (200, 600) give pixels (200, 200) and (400,
    // 400). All four marks take ids, so nextId is 5.
    model.addPin({100, 700});
    model.addArrow({0, 0}, {50, 50});
    model.addBox({0, 0}, {50, 50}, QStringLiteral("rect"));
    model.addPin({200, 600});
    EXPECT_EQ(model.stepMarks, QList<QPoint>({QPoint(200, 200), QPoint(400, 400)}));
    EXPECT_EQ(model.nextId, 5);

    model.selectedIndex = 1;
    // Undo removes the last item, the second pin, while its step mark and the selection index
    // stay.
    model.undo();
    EXPECT_EQ(model.items.size(), 3);
    EXPECT_EQ(model.stepMarks.size(), 2);
    EXPECT_EQ(model.selectedIndex, 1);   // undo leaves the selection as it was
    // Clearing removes items only. Step marks and nextId survive, so the next arrow gets id 5.
    model.clearAll();
    EXPECT_TRUE(model.items.isEmpty());
    EXPECT_EQ(model.stepMarks.size(), 2);
    EXPECT_EQ(model.nextId, 5);
    model.undo();   // nothing left: still fine
    model.addArrow({0, 0}, {50, 50});
    EXPECT_EQ(actionItemId(model.items[0]), 5);   // ids are never reused
}

TEST_F(EditTest, UndoClearAndDeleteCommitTheOpenNoteFirst)
{
    // Placing a pin opens its note editor. Undo and clear each end it first, which logs one
    // "commit".
    model.addPin({100, 700});
    ASSERT_TRUE(model.noteOpen);
    model.calls.clear();
    model.undo();
    EXPECT_EQ(model.calls, QStringList({"commit"}));

    model.addPin({100, 700});
    model.calls.clear();
    model.clearAll();
    EXPECT_EQ(model.calls, QStringList({"commit"}));
}

TEST_F(EditTest, DeleteRemovesOnlyAValidSelection)
{
    model.addArrow({0, 0}, {50, 50});
    model.addArrow({0, 0}, {60, 60});
    model.addArrow({0, 0}, {70, 70});
    model.selectedIndex = 1;
    // Removing index 1 leaves ids 1 and 3 and clears the selection.
    model.deleteSelection();
    ASSERT_EQ(model.items.size(), 2);
    EXPECT_EQ(actionItemId(model.items[1]), 3);
    EXPECT_EQ(model.selectedIndex, std::nullopt);
    model.deleteSelection();   // nothing selected
    EXPECT_EQ(model.items.size(), 2);
    // An index past the end removes nothing and keeps the selection as it is.
    model.selectedIndex = 5;   // stale after an undo
    model.deleteSelection();
    EXPECT_EQ(model.items.size(), 2);
    EXPECT_EQ(model.selectedIndex, 5);
    EXPECT_EQ(model.nextId, 4);
}

TEST_F(EditTest, PinKindAppliesToLaterPinsAndTheSelectedPin)
{
    model.addPin({100, 700});
    model.addArrow({0, 0}, {50, 50});
    // With the arrow selected, only the default kind changes, so the first pin keeps "bug", the
    // kind it was made with.
    model.setPinKind(QStringLiteral("change"));   // the arrow is selected
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).pinType, QStringLiteral("bug"));
    model.selectedIndex = 0;
    const int before = model.redraws;
    // With a pin selected, that pin changes and the canvas is redrawn once.
    model.setPinKind(QStringLiteral("question"));
    EXPECT_EQ(std::get<PinRecord>(model.items[0]).pinType, QStringLiteral("question"));
    EXPECT_EQ(model.redraws, before + 1);
    model.addPin({200, 700});
    EXPECT_EQ(std::get<PinRecord>(model.items[2]).pinType, QStringLiteral("question"));
    model.selectedIndex = 9;
    model.setPinKind(QStringLiteral("bug"));   // a stale selection changes only later pins
    EXPECT_EQ(model.pinType, QStringLiteral("bug"));
}

TEST_F(EditTest, SelectModeSelectsMovesAndResizesFromTheSnapshot)
{
    model.drawMode = 0;
    // The box covers view (100, 650) to (150, 700), so the press at (120, 680) lands inside it.
    model.items = {BoxRecord{1, 200, 200, 100, 100, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt},
                   PinRecord(2, 600, 600, QString())};
    model.pointerDown({120, 680});   // inside the box
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.calls, QStringList({"forward", "responder"}));
    model.pointerDragged({125, 690});
    // The second step measures from the press, a total of (10, -5) points, giving pixel (+20,
    // +10). The result is (220, 210), whatever the first step did.
    model.pointerDragged({130, 675});   // the result depends only on the pointer now
    auto box = std::get<BoxRecord>(model.items[0]);
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(220, 210, 100, 100));
    ASSERT_EQ(model.redrawRects.size(), 2);
    // The box before the step spans view (105, 660) to (155, 710) and after it (110, 645) to (160,
    // 695). Their union grown by 20 is (85, 625) to (180, 730).
    EXPECT_EQ(model.redrawRects[1], QRectF(85, 625, 95, 105));   // before and after, each grown by 20
    model.pointerUp();
    EXPECT_FALSE(model.movingOrig || model.movingStart || model.resizeHandle);
    EXPECT_EQ(model.selectedIndex, 0);

    // the se handle of the selected box (view (160, 645)) resizes it
    model.pointerDown({160, 645});
    EXPECT_EQ(model.resizeHandle, QStringLiteral("se"));
    // The right edge goes to view x 180 (pixel 360, w 140) and the bottom to view y 630 (pixel
    // 340, h 130).
    model.pointerDragged({180, 630});
    box = std::get<BoxRecord>(model.items[0]);
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(220, 210, 140, 130));
    model.pointerUp();

    // a miss drops the selection
    model.pointerDown({900, 100});
    EXPECT_EQ(model.selectedIndex, std::nullopt);
    // After the miss nothing is selected, so dragging moves no mark.
    model.pointerDragged({950, 50});
    EXPECT_EQ(std::get<BoxRecord>(model.items[0]).x, 220);
}

TEST_F(EditTest, SpotlightMovesRedrawEverything)
{
    model.drawMode = 0;
    model.items = {BoxRecord{1, 200, 200, 100, 100, QStringLiteral("red"), 4, QStringLiteral("spotlight"), std::nullopt}};
    model.pointerDown({120, 680});
    const int before = model.redraws;
    model.pointerDragged({130, 680});
    // Moving a spotlight redraws the whole canvas rather than a rect.
    EXPECT_EQ(model.redraws, before + 1);
    EXPECT_TRUE(model.redrawRects.isEmpty());
}

TEST_F(EditTest, DoubleClickOnALabelOpensItsEditorWithItsText)
{
    model.drawMode = 0;
    model.items = {TextRecord{1, 200, 200, 100, 52, QStringLiteral("Title"), QStringLiteral("red")},
                   BoxRecord{2, 600, 600, 100, 100, QStringLiteral("red"), 4, QStringLiteral("rect"), std::nullopt}};
    // The label spans view x 100 to 150 and y 674 to 700. A press with count 2 inside opens its
    // editor at the press point and fills in its current text.
    model.pointerDown({120, 690}, 2);
    EXPECT_EQ(model.selectedIndex, 0);
    EXPECT_EQ(model.movingOrig, std::nullopt);
    EXPECT_EQ(model.calls, QStringList({"forward", "edit 0 at 120,690", "fill Title"}));
    // a double click on anything else is a plain selection
    model.calls.clear();
    // (320, 480) lies inside the box at view (300, 450) to (350, 500). The label's open editor is
    // committed first, then the box is selected for a move.
    model.pointerDown({320, 480}, 2);
    EXPECT_EQ(model.selectedIndex, 1);
    EXPECT_TRUE(model.movingOrig.has_value());
    EXPECT_EQ(model.calls, QStringList({"commit", "forward", "responder"}));
}

TEST_F(EditTest, TextModeOpensTheEditorForANewLabel)
{
    model.drawMode = 5;
    model.pointerDown({300, 400});
    EXPECT_EQ(model.textAnchor, QPointF(300, 400));
    // Mode 5 keeps the press as the text anchor and opens the editor with index -1 for a new
    // label. It starts no draft, and the release adds nothing.
    EXPECT_EQ(model.calls, QStringList({"forward", "edit -1 at 300,400"}));
    EXPECT_EQ(model.draftFrom, std::nullopt);
    model.pointerUp();
    EXPECT_TRUE(model.items.isEmpty());
}

TEST_F(EditTest, HoverRedrawsTheOldAndNewSquares)
{
    model.pointerMoved({100, 100});
    model.pointerMoved({200, 150});
    // The hover square is 36 points centred on the pointer. The first move redraws only its own
    // square, and the next redraws the old square then the new one.
    EXPECT_EQ(model.redrawRects,
              QList<QRectF>({QRectF(82, 82, 36, 36), QRectF(82, 82, 36, 36), QRectF(182, 132, 36, 36)}));
    EXPECT_EQ(model.hoverPoint, QPointF(200, 150));
}

TEST_F(EditTest, WithoutControllerPinsHaveNoContextAndScaleOne)
{
    model.controller = nullptr;
    model.addPin({10.5, 790});
    const auto& pin = std::get<PinRecord>(model.items[0]);
    // Without a controller the scale is 1: x 10.5 rounds to 11, and y is 800 - 790 = 10. No window
    // or recognised text is looked up.
    EXPECT_EQ(QPoint(pin.x, pin.y), QPoint(11, 10));
    EXPECT_EQ(pin.ocrNearby, QString());
    EXPECT_EQ(pin.windowOwner, std::nullopt);
    EXPECT_TRUE(host.windowQueries.isEmpty());
}

TEST(CanvasKeys, ByKeyPlaceOnX11ElseByQtKey)
{
    struct Case {
        quint32 code;
        int qtKey;
        bool x11;
        CanvasKey expected;
    };
    const QList<Case> cases = {
        {42, Qt::Key_G, true, CanvasKey::StepMode},
        {52, Qt::Key_W, true, CanvasKey::Z},   // the Z place on a layout that puts W there
        {25, Qt::Key_Z, true, CanvasKey::Other},
        {54, 0, true, CanvasKey::Change},
        {55, 0, true, CanvasKey::Voice},
        {56, 0, true, CanvasKey::Bug},
        {24, 0, true, CanvasKey::Question},
        {22, 0, true, CanvasKey::Delete},
        {119, 0, true, CanvasKey::ForwardDelete},
        {9, 0, true, CanvasKey::Escape},
        {0, Qt::Key_Z, true, CanvasKey::Z},   // synthetic events carry no code
        {42, Qt::Key_Q, false, CanvasKey::Question},
        {0, Qt::Key_Backspace, false, CanvasKey::Delete},
        {0, Qt::Key_Delete, false, CanvasKey::ForwardDelete},
        {0, Qt::Key_Escape, false, CanvasKey::Escape},
        {0, Qt::Key_A, false, CanvasKey::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvasKeyFor(c.code, c.qtKey, c.x11), c.expected) << c.code << " " << c.qtKey;
    // Control or Meta counts as the command key even with Shift held, while Alt with Shift does
    // not.
    EXPECT_TRUE(commandHeld(Qt::ControlModifier));
    EXPECT_TRUE(commandHeld(Qt::MetaModifier | Qt::ShiftModifier));
    EXPECT_FALSE(commandHeld(Qt::AltModifier | Qt::ShiftModifier));
}
