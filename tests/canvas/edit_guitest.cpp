// Editing through Qt's input events on an offscreen canvas with a fake controller: pins, drags of each tool,
// selection, move, resize, keys, scroll forwarding.
#include "canvas/AnnotationView.h"
#include "canvas/DragBar.h"
#include "fakes/FakePlatform.h"
#include "FakeCanvasHost.h"
#include "canvas/ToolbarLayout.h"
#include "support/TestEnv.h"
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records what the V key asks of hold-to-talk.
class VoiceView : public AnnotationView {
public:
    using AnnotationView::AnnotationView;
    // Holds the start and stop calls in the order they arrive, so tests can count how often
    // hold-to-talk began and ended.
    QStringList voice;
    void startVoice() override { voice << QStringLiteral("start"); }
    void stopVoice() override { voice << QStringLiteral("stop"); }
};

// A 1000 x 800 canvas at scale 2; the toolbar sits at the bottom, so the marks are made in the upper part.
class EditGuiTest : public ::testing::Test {
protected:
    // At scale 2 each point is two pixels, and the fake window supplies the owner and title that
    // placed pins copy. The controller is set before show, and processEvents lets the show finish
    // before any event is sent.
    void SetUp() override
    {
        host.sx = host.sy = 2;
        host.window = WindowCandidate{QStringLiteral("Editor"), QStringLiteral("main.cpp"), {0, 0, 1000, 800}};
        view.controller = &host;
        view.show();
        QApplication::processEvents();
    }

    // Sends a synthetic event straight to the view with local and global positions. No real
    // pointer is needed. `button` is the button that changed, and `buttons` is the state after the
    // change.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    }
    // Press, a move to the midpoint, a move to the end, then release, so the view sees at least
    // two drag steps before the release.
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A click is a drag with equal ends, so it travels zero distance.
    void click(QPoint at) { drag(at, at); }
    // autoRepeat and type let tests build the repeated press and release pairs that holding a key
    // produces.
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false,
             QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent e(type, qtKey, mods, QString(), autoRepeat);
        QApplication::sendEvent(&view, &e);
    }

    FakePlatform platform;
    FakeCanvasHost host;
    // A 1000 x 800 point canvas. With the fixture's scale 2, a click at widget point (200, 100)
    // becomes pixel (400, 200).
    VoiceView view{QRectF(0, 0, 1000, 800)};
};

} // namespace

TEST_F(EditGuiTest, ClickPlacesANumberedPinWithContextAndSelectsIt)
{
    click(QPoint(200, 100));
    ASSERT_EQ(view.items.size(), 1);
    const auto& pin = std::get<PinRecord>(view.items[0]);
    EXPECT_EQ(pin.id, 1);
    EXPECT_EQ(QPoint(pin.x, pin.y), QPoint(400, 200));   // pixels, top left origin
    // The fake host answers recognised-text queries with this string, and the pin stores it.
    EXPECT_EQ(pin.ocrNearby, QStringLiteral("Save changes"));
    EXPECT_EQ(pin.windowOwner, QStringLiteral("Editor"));
    EXPECT_EQ(pin.windowTitle, QStringLiteral("main.cpp"));
    EXPECT_EQ(view.selectedIndex, 0);
    EXPECT_EQ(view.nextId, 2);
    EXPECT_GE(platform.overlay->focused, 1);   // the press brought the overlay forward
    // a press that travels less than 7 pixels is still a click
    drag(QPoint(300, 100), QPoint(303, 100));
    ASSERT_EQ(view.items.size(), 2);
    EXPECT_EQ(std::get<PinRecord>(view.items[1]).id, 2);
}

TEST_F(EditGuiTest, DragsCreateEachToolsMarkInTheCurrentColourAndWidth)
{
    view.curColor = QStringLiteral("yellow");
    view.curWidth = 2;
    // Mode 1 is the arrow, with no shape. Modes 2 to 4 make boxes whose shape names follow.
    const QList<std::pair<int, QString>> tools = {{1, {}}, {2, "rect"}, {3, "ellipse"}, {4, "spotlight"}};
    for (const auto& [mode, shape] : tools) {
        view.drawMode = mode;
        drag(QPoint(100, 100), QPoint(250, 180));
    }
    ASSERT_EQ(view.items.size(), 4);
    const auto& arrow = std::get<ArrowRecord>(view.items[0]);
    // Points (100, 100) to (250, 180) doubled give pixels (200, 200) to (500, 360). Boxes store
    // the same span as x, y, w, h = 200, 200, 300, 160.
    EXPECT_EQ(QList<int>({arrow.fromX, arrow.fromY, arrow.toX, arrow.toY}), QList<int>({200, 200, 500, 360}));
    EXPECT_EQ(arrow.color, QStringLiteral("yellow"));
    EXPECT_EQ(arrow.width, 2);
    for (int i = 1; i < 4; ++i) {
        const auto& box = std::get<BoxRecord>(view.items[i]);
        EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(200, 200, 300, 160)) << i;
        EXPECT_EQ(box.shape, tools[i].second);
        EXPECT_EQ(box.color, QStringLiteral("yellow"));
        EXPECT_EQ(box.width, 2);
    }
    // The last mark made is selected and the draft is cleared on release. nextId reaches 5 because
    // every mark takes an id, not just pins.
    EXPECT_EQ(view.selectedIndex, 3);
    EXPECT_EQ(view.draftFrom, std::nullopt);
    EXPECT_EQ(view.nextId, 5);
}

TEST_F(EditGuiTest, SelectMoveAndResizeABoxThenDeleteAndUndo)
{
    view.drawMode = 2;
    drag(QPoint(100, 100), QPoint(200, 150));   // pixels (200, 200, 200, 100)
    view.drawMode = 1;
    drag(QPoint(400, 400), QPoint(500, 450));
    view.drawMode = 0;

    click(QPoint(150, 120));   // inside the box
    EXPECT_EQ(view.selectedIndex, 0);
    drag(QPoint(150, 120), QPoint(160, 130));   // move by (10, 10) points on screen
    auto box = std::get<BoxRecord>(view.items[0]);
    // A move of 10 points on each axis is 20 pixels, so x and y go from 200 to 220.
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(220, 220, 200, 100));

    // The moved box spans points (110, 110) to (210, 160), so the press lands on its bottom-right
    // handle. Dragging 50 by 40 points adds 100 by 80 pixels, giving w 300 and h 180.
    drag(QPoint(210, 160), QPoint(260, 200));   // the bottom-right handle
    box = std::get<BoxRecord>(view.items[0]);
    EXPECT_EQ(QRect(box.x, box.y, box.w, box.h), QRect(220, 220, 300, 180));
    EXPECT_EQ(view.movingOrig, std::nullopt);

    key(Qt::Key_Delete);
    ASSERT_EQ(view.items.size(), 1);
    EXPECT_TRUE(std::holds_alternative<ArrowRecord>(view.items[0]));
    EXPECT_EQ(view.selectedIndex, std::nullopt);

    key(Qt::Key_Z);   // without Ctrl: nothing
    EXPECT_EQ(view.items.size(), 1);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(view.items.isEmpty());
    view.drawMode = 1;
    drag(QPoint(400, 400), QPoint(500, 450));
    key(Qt::Key_Z, Qt::MetaModifier);   // Super+Z too
    EXPECT_TRUE(view.items.isEmpty());
    // The box took id 1, the first arrow 2 and the redrawn arrow 3. Undo does not give ids back,
    // so nextId stays 4.
    EXPECT_EQ(view.nextId, 4);

    view.drawMode = 1;
    drag(QPoint(400, 400), QPoint(500, 450));
    view.selectedIndex = 0;
    // Backspace deletes the selection just as Delete does.
    key(Qt::Key_Backspace);
    EXPECT_TRUE(view.items.isEmpty());
}

TEST_F(EditGuiTest, DoubleClickOnATextLabelSelectsItWithoutMoving)
{
    // Label pixels (200, 200, 200, 52) cover widget points (100, 100) to (200, 126), so the double
    // click at (150, 110) lands inside.
    view.items = {TextRecord{1, 200, 200, 200, 52, QStringLiteral("Title"), QStringLiteral("red")}};
    view.drawMode = 0;
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(150, 110));
    EXPECT_EQ(view.selectedIndex, 0);
    // A double click on a label opens its editor instead of starting a move, so no move snapshot
    // is taken.
    EXPECT_EQ(view.movingOrig, std::nullopt);
}

TEST_F(EditGuiTest, PinKindKeysChangeTheSelectedPinAndLaterPins)
{
    click(QPoint(200, 100));
    key(Qt::Key_C);
    EXPECT_EQ(std::get<PinRecord>(view.items[0]).pinType, QStringLiteral("change"));
    key(Qt::Key_Q);
    EXPECT_EQ(std::get<PinRecord>(view.items[0]).pinType, QStringLiteral("question"));
    click(QPoint(300, 100));
    EXPECT_EQ(std::get<PinRecord>(view.items[1]).pinType, QStringLiteral("question"));
    key(Qt::Key_B);
    EXPECT_EQ(std::get<PinRecord>(view.items[1]).pinType, QStringLiteral("bug"));
    // The kind key changes only the selected pin, which is now the second. The first keeps the
    // kind it had, and later pins take the last kind chosen.
    EXPECT_EQ(std::get<PinRecord>(view.items[0]).pinType, QStringLiteral("question"));
}

TEST_F(EditGuiTest, StepModeKeyAddsStepMarksToLaterPins)
{
    click(QPoint(100, 100));
    key(Qt::Key_G);
    EXPECT_TRUE(view.stepMode);
    click(QPoint(200, 100));
    // The pin placed before G gets no step mark. The one after it records its pixel position.
    EXPECT_EQ(view.stepMarks, QList<QPoint>({QPoint(400, 200)}));
    key(Qt::Key_Z, Qt::ControlModifier);   // undoing the pin keeps its step mark
    EXPECT_EQ(view.items.size(), 1);
    EXPECT_EQ(view.stepMarks.size(), 1);
    key(Qt::Key_G);
    EXPECT_FALSE(view.stepMode);
}

TEST_F(EditGuiTest, EscapeFinishesThroughTheController)
{
    key(Qt::Key_Escape);
    ASSERT_EQ(host.finishes.size(), 1);
    // Escape asks the controller to finish with copying on and autofix off. With no controller it
    // does nothing.
    EXPECT_TRUE(host.finishes[0].copy);
    EXPECT_FALSE(host.finishes[0].autofix);
    view.controller = nullptr;
    key(Qt::Key_Escape);
    EXPECT_EQ(host.finishes.size(), 1);
}

TEST_F(EditGuiTest, HoldToTalkStartsOnceAndEndsOnTheRealRelease)
{
    key(Qt::Key_V);
    // The auto-repeat release and press that come while V is held must neither stop nor restart
    // talking. Only the final non-repeat release stops it.
    key(Qt::Key_V, Qt::NoModifier, true, QEvent::KeyRelease);   // auto-repeat pair
    key(Qt::Key_V, Qt::NoModifier, true);
    EXPECT_EQ(view.voice, QStringList({"start"}));
    key(Qt::Key_V, Qt::NoModifier, false, QEvent::KeyRelease);
    EXPECT_EQ(view.voice, QStringList({"start", "stop"}));
}

TEST_F(EditGuiTest, HoverFollowsThePointerWithoutButtons)
{
    mouse(QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::NoButton);
    // hoverPoint is kept with y counted upwards: widget y 200 on an 800 point canvas becomes 600.
    EXPECT_EQ(view.hoverPoint, QPointF(300, 600));
    EXPECT_TRUE(view.items.isEmpty());
}

TEST_F(EditGuiTest, ScrollIsPassedBelowAndStepsWithinTheWindowAreNotDropped)
{
    // Returns whether the view accepted the wheel event.
    auto wheel = [&](QPoint at, QPoint delta) {
        QWheelEvent e(QPointF(at), view.mapToGlobal(QPointF(at)), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &e);
        return e.isAccepted();
    };
    QWidget* overlay = view.window();
    // The first wheel turn is accepted and turns on forwarding. The overlay becomes click-through,
    // and the scroll is handed to the fake overlay with its global position.
    EXPECT_TRUE(wheel(QPoint(300, 200), QPoint(0, -120)));
    EXPECT_TRUE(view.forwardingScroll);
    EXPECT_TRUE(platform.overlay->clickThrough(overlay));
    wheel(QPoint(300, 200), QPoint(0, -15));   // within the window: passed on too
    ASSERT_EQ(platform.overlay->scrolls.size(), 2);
    EXPECT_EQ(platform.overlay->scrolls[0].at, view.mapToGlobal(QPointF(300, 200)));
    EXPECT_EQ(platform.overlay->scrolls[0].delta, QPoint(0, -120));
    EXPECT_EQ(platform.overlay->scrolls[1].delta, QPoint(0, -15));
    EXPECT_TRUE(platform.overlay->clickThrough(overlay));
    // Forwarding ends on its own within 5 seconds, and without sticky pass-through the overlay
    // stops being click-through.
    QTRY_VERIFY_WITH_TIMEOUT(!view.forwardingScroll, 5000);
    EXPECT_FALSE(platform.overlay->clickThrough(overlay));

    // sticky pass-through keeps the overlay see-through afterwards
    host.sticky = true;
    wheel(QPoint(300, 200), QPoint(120, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!view.forwardingScroll, 5000);
    // With sticky set, the overlay stays click-through after forwarding ends.
    EXPECT_TRUE(platform.overlay->clickThrough(overlay));
    EXPECT_EQ(platform.overlay->scrolls.size(), 3);

    // without a controller the canvas keeps its wheel
    view.controller = nullptr;
    wheel(QPoint(300, 200), QPoint(0, -120));
    // Without a controller nothing is forwarded, so the count stays at the three earlier scrolls.
    EXPECT_EQ(platform.overlay->scrolls.size(), 3);
    EXPECT_FALSE(view.forwardingScroll);
}

TEST_F(EditGuiTest, ToolbarPressesMakeNoMarks)
{
    // The drag bar is found among the view's children by type. Pressing it, like pressing the mode
    // button, reaches the toolbar and not the canvas.
    DragBar* bar = view.findChild<DragBar*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(view.modeBoxBtn.data(), Qt::LeftButton);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2, 2));
    // The box button selects mode 2 and adds no mark.
    EXPECT_EQ(view.drawMode, 2);
    EXPECT_TRUE(view.items.isEmpty());
}

// Each mode's hint says what a click and a drag on an empty canvas do there, in every language.
TEST_F(EditGuiTest, HintsTellWhatAClickAndADragDo)
{
    struct Mode {
        int mode;
        bool clickPlacesPin, dragDraws;
    };
    // Mode 0 is select, where neither a click nor a drag makes a mark. Modes 1 to 4 do both.
    const Mode modes[] = {{0, false, false}, {1, true, true}, {2, true, true}, {3, true, true}, {4, true, true}};
    const struct {
        const char* lang;
        const char* pin;
        const char* draw;
    } words[] = {{"en", "place a pin", "drag to draw"}, {"vi", "đặt ghim", "kéo để vẽ"}, {"zh", "放置标记", "拖动画"}};
    for (const Mode& m : modes) {
        // Clearing items and resetting nextId gives each mode an empty canvas.
        view.items.clear();
        view.nextId = 1;
        view.drawMode = m.mode;
        click(QPoint(200, 100));
        EXPECT_EQ(!view.items.isEmpty(), m.clickPlacesPin) << "mode " << m.mode;
        view.items.clear();
        drag(QPoint(200, 100), QPoint(400, 300));
        EXPECT_EQ(!view.items.isEmpty(), m.dragDraws) << "mode " << m.mode;
        for (const auto& w : words) {
            ScopedEnv env;
            // The hint's language follows QUILLFEN_LANG, set again for each language before
            // modeHint is read.
            env.set("QUILLFEN_LANG", QString::fromLatin1(w.lang));
            const QString hint = modeHint(m.mode);
            EXPECT_EQ(hint.contains(QString::fromUtf8(w.pin)), m.clickPlacesPin) << w.lang << " " << m.mode;
            EXPECT_EQ(hint.contains(QString::fromUtf8(w.draw)), m.dragDraws) << w.lang << " " << m.mode;
        }
    }
}
