/*
 * Drives a real X desktop with xprop and xdotool to check LinuxOverlayWindowing. SetUp opens a
 * TestWindow called Below, prepares and shows a red Overlay over it, and focuses the overlay. It
 * then waits until the window manager stacks the overlay above Below, and parks the pointer where
 * both windows lie. The tests check the overlay's window state, its stacking after Below is
 * activated, click-through switched on and off without reshowing, scroll forwarded to Below, and
 * the Alt key state. click() reports which window took a button press.
 */
#include "DesktopTestSupport.h"
#include "platform/linux/LinuxOverlayWindowing.h"
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {
// Counts what reaches it: button presses, wheel deltas in angleDelta units, and show events, so
// tests can tell whether input passed through and whether the window was shown again.
class Overlay : public QWidget {
public:
    int presses = 0;
    QList<QPoint> wheels;
    int shows = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent* e) override { wheels.append(e->angleDelta()); }
    void showEvent(QShowEvent*) override { ++shows; }
};

// Asks xprop for the root window's _NET_CLIENT_LIST_STACKING, which lists managed windows bottom
// to top, and returns their ids as decimal strings so they compare with QString::number(winId()).
QStringList stackingIds()
{
    const QString out = QString::fromUtf8(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    QStringList ids;
    // The ids follow the '#' in xprop's output as comma-separated hex values; without a '#' the
    // section is empty and so is the list.
    for (const QString& part : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QString::number(part.trimmed().toULongLong(nullptr, 16));
    return ids;
}

class OverlayWindowingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        below = std::make_unique<TestWindow>(QStringLiteral("Below"), 200, 200, 400, 300);
        ASSERT_TRUE(below->ready());
        windowing.prepare(&overlay);
        overlay.setGeometry(150, 150, 500, 400);
        overlay.setStyleSheet(QStringLiteral("background: red"));
        overlay.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
        windowing.focus(&overlay);
        // the overlay takes the pointer once the window manager has put it in front
        ASSERT_TRUE(waitUntil([&] {
            const QStringList ids = stackingIds();
            // A higher index is higher in the stack; an overlay missing from the list gives -1 and
            // never passes.
            return ids.indexOf(QString::number(overlay.winId())) > ids.indexOf(QString::number(below->windowId()));
        }));
        // 400,350 lies inside both the overlay (150..650, 150..550) and Below (200..600,
        // 200..500), so a click lands on one or the other.
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("350")}));
    }

    // Clicks until one lands on the overlay or below it; which one it was.
    enum class Landed { Overlay, Below, Nowhere };
    Landed click()
    {
        // Clears both records first so only this click counts; Nowhere means neither saw a press
        // before waitUntil gave up.
        overlay.presses = 0;
        below->clearLines();
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        if (!waitUntil([&] { return overlay.presses > 0 || !below->lines(QStringLiteral("press")).isEmpty(); }))
            return Landed::Nowhere;
        return overlay.presses > 0 ? Landed::Overlay : Landed::Below;
    }

    LinuxOverlayWindowing windowing;
    Overlay overlay;
    std::unique_ptr<TestWindow> below;
};
} // namespace

TEST_F(OverlayWindowingTest, PreparedOverlayStaysOnTopOfAllDesktopsWithoutTaskbarEntry)
{
    const QByteArray state = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(overlay.winId()),
                                                           QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
    for (const char* s : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"})
        EXPECT_TRUE(state.contains(s)) << s << " missing in " << state.constData();
    EXPECT_TRUE(state.contains("4294967295")) << state.constData();   // every desktop

    // Activating Below invites the window manager to raise it; the overlay must still stack above
    // it afterwards.
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(below->windowId())}));
    // The window manager has handled the activation, and with it any restacking it does.
    ASSERT_TRUE(waitUntil([&] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed() ==
               QByteArray::number(below->windowId());
    }));
    const QStringList ids = stackingIds();
    EXPECT_GT(ids.indexOf(QString::number(overlay.winId())), ids.indexOf(QString::number(below->windowId())));
}

TEST_F(OverlayWindowingTest, ClickThroughSwitchesAtRunTimeWithoutReshowing)
{
    // Recorded before switching, to show that neither change hides and reshows the overlay.
    const int shows = overlay.shows;
    EXPECT_EQ(click(), Landed::Overlay);

    windowing.setClickThrough(&overlay, true);
    EXPECT_TRUE(windowing.clickThrough(&overlay));
    // the window manager applies the input shape to its frame a moment later
    EXPECT_TRUE(waitUntil([&] { return click() == Landed::Below; }));
    EXPECT_TRUE(overlay.isVisible());

    windowing.setClickThrough(&overlay, false);
    EXPECT_FALSE(windowing.clickThrough(&overlay));
    EXPECT_TRUE(waitUntil([&] { return click() == Landed::Overlay; }));
    EXPECT_EQ(overlay.shows, shows);
}

TEST_F(OverlayWindowingTest, ForwardedScrollReachesTheWindowBelow)
{
    struct Case { QPoint delta; QStringList expected; };
    // A delta of 240 must arrive below as two wheel events of 120 each.
    const Case cases[] = {
        {{0, -120}, {QStringLiteral("wheel 0 -120 400 350")}},
        {{0, 240}, {QStringLiteral("wheel 0 120 400 350"), QStringLiteral("wheel 0 120 400 350")}},
        {{120, 0}, {QStringLiteral("wheel 120 0 400 350")}},
    };
    for (const Case& c : cases) {
        below->clearLines();
        overlay.wheels.clear();
        windowing.postScroll(&overlay, QPointF(400, 350), c.delta);
        EXPECT_TRUE(waitUntil([&] { return below->lines(QStringLiteral("wheel")).size() >= c.expected.size(); }));
        // Gives any surplus wheel events time to arrive, so the exact comparison also catches
        // extras.
        QTest::qWait(50);
        EXPECT_EQ(below->lines(QStringLiteral("wheel")), c.expected);
        EXPECT_TRUE(overlay.wheels.isEmpty());
        EXPECT_FALSE(windowing.clickThrough(&overlay));   // back as it was
    }
    // and the overlay takes clicks again
    EXPECT_TRUE(waitUntil([&] { return click() == Landed::Overlay; }));
}

TEST_F(OverlayWindowingTest, AltHeldFollowsTheKeyboard)
{
    EXPECT_FALSE(windowing.altHeld());
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), QStringLiteral("alt")}));
    EXPECT_TRUE(waitUntil([&] { return windowing.altHeld(); }));
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    EXPECT_TRUE(waitUntil([&] { return !windowing.altHeld(); }));
}
