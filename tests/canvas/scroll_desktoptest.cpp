// On the private desktop: a wheel turned over the overlay's canvas reaches the window under it, and the
// overlay takes clicks again afterwards.
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "platform/DesktopTestSupport.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include "FakeCanvasHost.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace desktoptest;

TEST(CanvasScrollDesktop, WheelOverTheOverlayReachesTheWindowBelow)
{
    installLinuxPlatform();
    TestWindow below(QStringLiteral("Below"), 200, 200, 500, 400);
    ASSERT_TRUE(below.ready());

    FakeCanvasHost host;
    AnnotationWindow overlay(QRectF(0, 0, 1000, 800));
    AnnotationView* view = overlay.tavuView();
    view->controller = &host;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
    Platform::instance().overlayWindowing->focus(&overlay);
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("350")}));

    // the overlay takes the pointer first: a click there places a pin
    ASSERT_TRUE(waitUntil([&] {
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        return waitUntil([&] { return !view->items.isEmpty(); }, 500);
    }));
    EXPECT_TRUE(below.lines(QStringLiteral("press")).isEmpty());
    const int pins = int(view->items.size());

    below.clearLines();
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));   // wheel down, over the overlay
    EXPECT_TRUE(waitUntil([&] { return !below.lines(QStringLiteral("wheel")).isEmpty(); }));
    EXPECT_EQ(below.lines(QStringLiteral("wheel")).value(0), QStringLiteral("wheel 0 -120 400 350"));

    // after the short window the overlay is solid again
    EXPECT_TRUE(waitUntil([&] { return !view->forwardingScroll; }));
    EXPECT_FALSE(Platform::instance().overlayWindowing->clickThrough(&overlay));
    EXPECT_TRUE(waitUntil([&] {
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        return waitUntil([&] { return view->items.size() > pins; }, 500);
    }));
}
