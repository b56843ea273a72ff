// On the private desktop with the accessibility bus: pins placed over another program's window follow a
// label when the window moves and the list when it scrolls.
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "platform/Platform.h"
#include "platform/ScrollFormProcess.h"
#include "platform/linux/LinuxPlatform.h"
#include "FakeCanvasHost.h"
#include <QTest>
#include <gtest/gtest.h>

using namespace desktoptest;

TEST(CanvasAnchorsDesktop, PinsFollowAMovedWindowAndAScrolledList)
{
    installLinuxPlatform();
    if (!Platform::instance().accessibility->trusted())
        GTEST_SKIP() << "needs the accessibility bus (tools/desktop --a11y)";
    ScrollForm form(QStringLiteral("Anchored form"), 60, 60, 700, 700);
    ASSERT_NE(form.windowId(), 0u);

    FakeCanvasHost host;
    host.nearby.clear();
    host.window = WindowCandidate{QStringLiteral("quillfen_test_scroll_form"), QStringLiteral("Anchored form"), {}};
    // a canvas of 900 x 800 points: the list's content (about 670 x 1800) is large on it, a label is small
    AnnotationWindow overlay(QRectF(0, 0, 900, 800));
    AnnotationView* view = overlay.tavuView();
    view->controller = &host;
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));

    const QRect label = form.where(QStringLiteral("label1"));
    view->debugAddPin(view->pxToPt(label.center().x(), label.center().y()));
    // in the gap under the label: the list's content itself
    view->debugAddPin(view->pxToPt(label.center().x(), label.bottom() + 4));
    auto pin = [&](int i) { return std::get<PinRecord>(view->items[i]); };
    ASSERT_EQ(pin(0).anchorKind, QStringLiteral("ax"));
    EXPECT_EQ(pin(0).anchorKey, QStringLiteral("AXStaticText"));
    EXPECT_EQ(pin(0).ocrNearby, QStringLiteral("Label 1"));
    ASSERT_EQ(pin(1).anchorKind, QStringLiteral("scroll"));
    ASSERT_TRUE(pin(1).scroll);
    EXPECT_EQ(pin(1).scroll->v, 0);

    const QPoint ax0(pin(0).x, pin(0).y);
    const QPoint scroll0(pin(1).x, pin(1).y);
    ASSERT_TRUE(xdotool({QStringLiteral("windowmove"), QString::number(form.windowId()), QStringLiteral("160"),
                         QStringLiteral("110")}));
    QPoint moved;
    ASSERT_TRUE(waitUntil([&] {
        moved = form.where(QStringLiteral("label1")).topLeft() - label.topLeft();
        return !moved.isNull();
    }));
    EXPECT_TRUE(waitUntil([&] {
        view->followAnchors();
        return QPoint(pin(0).x, pin(0).y) == ax0 + moved;
    })) << pin(0).x << "," << pin(0).y << " moved by " << moved.x() << "," << moved.y();
    EXPECT_EQ(QPoint(pin(1).x, pin(1).y), scroll0);   // the list did not scroll

    form.send("scroll 90");
    EXPECT_TRUE(waitUntil([&] {
        view->followAnchors();
        return pin(1).y == scroll0.y() - 90;
    })) << pin(1).y;
    EXPECT_EQ(pin(1).x, scroll0.x());
    EXPECT_EQ(pin(1).scroll->v, 90);
}
