#include "DesktopTestSupport.h"
#include "platform/linux/LinuxActiveApp.h"
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace desktoptest;

TEST(LinuxActiveApp, ReportsTheApplicationThatBecomesActive)
{
    TestWindow first(QStringLiteral("First app"), 100, 100, 300, 200);
    TestWindow second(QStringLiteral("Second app"), 500, 100, 300, 200, QStringLiteral("green"));
    ASSERT_TRUE(first.ready() && second.ready());

    LinuxActiveApp active;
    // a known start: the second window in front, after the window manager has settled its own focus changes
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(second.windowId())}));
    ASSERT_TRUE(waitUntil([&] { const auto f = active.frontmost(); return f && f->pid == second.pid(); }));
    QList<RunningApp> seen;
    active.setActivationHandler([&](const RunningApp& app) { seen.append(app); });

    for (TestWindow* w : {&first, &second, &first}) {
        seen.clear();
        ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(w->windowId())}));
        ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty() && seen.last().pid == w->pid(); }))
            << "no activation seen for pid " << w->pid();
        const RunningApp& app = seen.last();
        EXPECT_EQ(QFileInfo(app.path.value_or(QString())).fileName(), QStringLiteral("quillfen_test_window"));
        EXPECT_TRUE(app.name.has_value() && !app.name->isEmpty());
        const std::optional<RunningApp> front = active.frontmost();
        ASSERT_TRUE(front.has_value());
        EXPECT_EQ(front->pid, w->pid());
    }
}

TEST(LinuxActiveApp, AnotherWindowOfTheSameApplicationIsNoNewActivation)
{
    TestWindow other(QStringLiteral("Other app"), 100, 400, 300, 200);
    ASSERT_TRUE(other.ready());
    QWidget a, b;
    a.setGeometry(500, 400, 200, 150);
    b.setGeometry(750, 400, 200, 150);
    a.show();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a) && QTest::qWaitForWindowExposed(&b));

    LinuxActiveApp active;
    QList<RunningApp> seen;
    active.setActivationHandler([&](const RunningApp& app) { seen.append(app); });
    const qint64 self = QCoreApplication::applicationPid();

    // start from this process in front, whatever was active before
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(a.winId())}));
    ASSERT_TRUE(waitUntil([&] { const auto f = active.frontmost(); return f && f->pid == self; }));
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(other.windowId())}));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty() && seen.last().pid == other.pid(); }));
    seen.clear();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(a.winId())}));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen.last().pid, self);   // this process is reported too; callers filter it
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(b.winId())}));
    ASSERT_TRUE(waitUntil([&] { const auto f = active.frontmost(); return f && f->pid == self && b.isActiveWindow(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1);
}
