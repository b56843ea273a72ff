/*
 * Desktop tests that LinuxWindowList::onScreenWindows reports other processes' windows with title,
 * pid, layer, owner and an outer frame equal to what xwininfo and xprop give, ordered front to
 * back. Each test starts TestWindow helpers and then polls with waitUntil, because the window
 * manager maps, frames and restacks windows asynchronously. Other tests hide and show a window and
 * activate windows with xdotool to flip their order. The last one checks that this process's own
 * window and the trayer dock never appear.
 */
#include "DesktopTestSupport.h"
#include "platform/linux/LinuxWindowList.h"
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {
// Returns a copy of the entry with the given window id, or nullopt when the list has none.
std::optional<WindowEntry> find(const QList<WindowEntry>& list, quint64 id)
{
    for (const WindowEntry& e : list) {
        if (e.windowId == id)
            return e;
    }
    return std::nullopt;
}

// Position of the window in the list, or -1; the order test reads a smaller index as further in
// front.
int indexOf(const QList<WindowEntry>& list, quint64 id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].windowId == id)
            return i;
    }
    return -1;
}

// The outer frame as X tools see it: the client's absolute position grown by the window manager's extents.
QRectF frameByTools(quint64 id)
{
    // xwininfo gives the client area's absolute upper-left corner and size; num takes the number
    // after a label and yields 0 if the label is missing.
    const QString info = QString::fromUtf8(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)}));
    auto num = [&](const char* label) {
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toDouble();
    };
    double l = 0, r = 0, t = 0, b = 0;
    const QString ext = QString::fromUtf8(
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS")}));
    // _NET_FRAME_EXTENTS lists left, right, top and bottom; without it the extents stay 0 and the
    // client rect is returned. Example: a client at 110,140 sized 300x200 with extents 2,2,20,2
    // gives a frame at 108,120 sized 304x222.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(ext);
    if (m.hasMatch()) {
        l = m.captured(1).toDouble(); r = m.captured(2).toDouble();
        t = m.captured(3).toDouble(); b = m.captured(4).toDouble();
    }
    return QRectF(num("Absolute upper-left X") - l, num("Absolute upper-left Y") - t, num("Width") + l + r,
                  num("Height") + t + b);
}
} // namespace

TEST(LinuxWindowList, ListsOtherProgramsWindowsWithTitlePidAndFrame)
{
    TestWindow one(QStringLiteral("Window One ü"), 100, 120, 300, 200);
    TestWindow two(QStringLiteral("Window Two"), 500, 300, 260, 180, QStringLiteral("green"));
    ASSERT_TRUE(one.ready() && two.ready());
    LinuxWindowList list;
    ASSERT_TRUE(waitUntil([&] {
        const QList<WindowEntry> l = list.onScreenWindows();
        return find(l, one.windowId()) && find(l, two.windowId());
    }));

    // the window manager may still be settling the frame: compare once both sides agree
    for (TestWindow* w : {&one, &two}) {
        std::optional<WindowEntry> e;
        const bool agreed = waitUntil([&] {
            e = find(list.onScreenWindows(), w->windowId());
            // Testing e->x first keeps the geometry optionals from being dereferenced on an entry
            // that has no frame.
            return e && e->x && QRectF(*e->x, *e->y, *e->width, *e->height) == frameByTools(w->windowId());
        });
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(agreed) << "frame " << *e->x << "," << *e->y << " " << *e->width << "x" << *e->height;
        // value_or(0) and value_or(-1) make a missing field fail the comparison instead of
        // throwing.
        EXPECT_EQ(e->pid.value_or(0), w->pid());
        EXPECT_EQ(e->layer.value_or(-1), 0);
        EXPECT_TRUE(e->owner.has_value() && !e->owner->isEmpty());
    }
    // Titles are read again once the frames agree; the ü checks that the title is decoded as text,
    // not passed through as raw bytes.
    EXPECT_EQ(find(list.onScreenWindows(), one.windowId())->title.value_or(QString()), QStringLiteral("Window One ü"));
    EXPECT_EQ(find(list.onScreenWindows(), two.windowId())->title.value_or(QString()), QStringLiteral("Window Two"));
}

TEST(LinuxWindowList, OrderIsFrontToBackAndFollowsActivation)
{
    TestWindow back(QStringLiteral("Back"), 200, 200, 300, 200);
    TestWindow front(QStringLiteral("Front"), 250, 250, 300, 200, QStringLiteral("red"));
    ASSERT_TRUE(back.ready() && front.ready());
    LinuxWindowList list;

    // Activating back, front, then back again checks that the order follows each activation in
    // both directions, not just the stacking at start.
    for (TestWindow* top : {&back, &front, &back}) {
        const TestWindow* other = top == &back ? &front : &back;
        ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QString::number(top->windowId())}));
        EXPECT_TRUE(waitUntil([&] {
            const QList<WindowEntry> l = list.onScreenWindows();
            const int a = indexOf(l, top->windowId()), b = indexOf(l, other->windowId());
            return a >= 0 && b >= 0 && a < b;
        })) << "window " << top->windowId() << " should be in front";
    }
}

TEST(LinuxWindowList, UnmappedWindowsAreGone)
{
    TestWindow w(QStringLiteral("Going away"), 300, 300, 200, 150);
    ASSERT_TRUE(w.ready());
    LinuxWindowList list;
    ASSERT_TRUE(waitUntil([&] { return find(list.onScreenWindows(), w.windowId()).has_value(); }));
    // The hidden window must leave the list, and showing it again must bring the same id back.
    w.send("hide");
    EXPECT_TRUE(waitUntil([&] { return !find(list.onScreenWindows(), w.windowId()).has_value(); }));
    w.send("show");
    EXPECT_TRUE(waitUntil([&] { return find(list.onScreenWindows(), w.windowId()).has_value(); }));
}

TEST(LinuxWindowList, LeavesOutOwnWindowsAndDocks)
{
    QWidget own;
    own.setWindowTitle(QStringLiteral("Our own window"));
    own.setGeometry(150, 150, 300, 200);
    own.show();
    TestWindow other(QStringLiteral("Someone else"), 600, 150, 200, 150);
    ASSERT_TRUE(other.ready());
    LinuxWindowList list;
    ASSERT_TRUE(waitUntil([&] { return find(list.onScreenWindows(), other.windowId()).has_value(); }));
    // our window is mapped and managed by now (the other one, started later, already is)
    ASSERT_TRUE(waitUntil([&] { return !run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(own.winId()), QStringLiteral("_NET_FRAME_EXTENTS")}).contains("not found"); }));

    // Every listed entry is checked, so any entry with our pid, our widget's window id or the
    // trayer owner fails the test.
    for (const WindowEntry& e : list.onScreenWindows()) {
        EXPECT_NE(e.pid.value_or(0), QCoreApplication::applicationPid()) << e.title.value_or(QString()).toStdString();
        EXPECT_NE(e.windowId, quint64(own.winId()));
        // the tray (trayer) is a dock
        EXPECT_NE(e.owner.value_or(QString()).toLower(), QStringLiteral("trayer"));
    }
}
