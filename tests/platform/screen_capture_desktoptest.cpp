/*
 * Desktop tests for LinuxScreenCapture and LinuxDisplays on a single 1920x1080 screen. The first
 * test covers part of a blue TestWindow with a red always-on-top window. It expects the capture to
 * show blue there at the requested size, with the red window visible afterwards. captureNow turns
 * the asynchronous completion into a return value. Further tests check that requests for an
 * unknown display id still complete in order, and that display ids, frame, pointer position and
 * screen lookup agree.
 */
#include "DesktopTestSupport.h"
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/LinuxScreenCapture.h"
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {
class Painted : public QWidget {
public:
    explicit Painted(QColor c) : color_(c) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

std::optional<QImage> captureNow(ScreenCapture& capture, quint32 id, QRectF frame, QSize size)
{
    // The outer optional is empty until the completion runs; the inner one is whatever the capture
    // delivered, possibly no image.
    std::optional<std::optional<QImage>> got;
    capture.capture(id, frame, size, [&](std::optional<QImage> img) { got = std::move(img); });
    EXPECT_FALSE(got.has_value()) << "the completion must come later, not inside the call";
    waitUntil([&] { return got.has_value(); });
    // If waitUntil gives up first, the outer optional is still empty and nullopt is returned.
    return got.value_or(std::nullopt);
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}
} // namespace

TEST(LinuxScreenCapture, LeavesOutOurWindowsAndGivesTheWantedSize)
{
    TestWindow below(QStringLiteral("Under the overlay"), 300, 300, 600, 400, QStringLiteral("blue"));
    ASSERT_TRUE(below.ready());
    Painted overlay(Qt::red);
    overlay.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    overlay.setGeometry(400, 400, 300, 200);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));

    LinuxDisplays displays;
    const DisplayInfo screen = displays.screens().first();
    LinuxScreenCapture capture;
    // let the window manager and the compositor settle: the overlay must be on the screen before we start
    ASSERT_TRUE(waitUntil([&] {
        const QImage plain = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // 550,500 lies in both the red window (400..700, 400..600) and Below (300..900, 300..700);
        // 320,320 lies only in Below.
        return near(plain.pixelColor(550, 500), Qt::red) && near(plain.pixelColor(320, 320), Qt::blue);
    }));

    const std::optional<QImage> full = captureNow(capture, screen.id, screen.frame, QSize(1920, 1080));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), QSize(1920, 1080));
    EXPECT_TRUE(near(full->pixelColor(550, 500), Qt::blue)) << full->pixelColor(550, 500).name().toStdString();
    EXPECT_TRUE(near(full->pixelColor(320, 320), Qt::blue));
    EXPECT_TRUE(overlay.isVisible());   // shown again afterwards

    const std::optional<QImage> half = captureNow(capture, screen.id, screen.frame, QSize(960, 540));
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->size(), QSize(960, 540));
    // Halving the size halves the coordinates: 550,500 on screen is 275,250 here, inside the spot
    // the red window covered.
    EXPECT_TRUE(near(half->pixelColor(275, 250), Qt::blue));
}

TEST(LinuxScreenCapture, UnknownDisplayFallsBackAndRequestsRunInTurn)
{
    LinuxScreenCapture capture;
    QList<QSize> sizes;
    for (QSize s : {QSize(1920, 1080), QSize(640, 360), QSize(320, 180)})
        capture.capture(0xdeadbeef, QRectF(0, 0, 5, 5), s, [&](std::optional<QImage> img) {
            sizes.append(img ? img->size() : QSize());
        });
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 3; }));
    EXPECT_EQ(sizes, (QList<QSize>{{1920, 1080}, {640, 360}, {320, 180}}));
    EXPECT_TRUE(capture.allowed());
}

TEST(LinuxDisplays, ScreensHaveStableIdsAndFrames)
{
    LinuxDisplays displays;
    const QList<DisplayInfo> list = displays.screens();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_NE(list.first().id, 0u);
    EXPECT_EQ(list.first().frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(list.first().pixelsPerPoint, 1.0);
    EXPECT_EQ(displays.screens().first().id, list.first().id);
    EXPECT_EQ(LinuxDisplays::screenFor(list.first().id), QGuiApplication::primaryScreen());

    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("123"), QStringLiteral("456")}));
    EXPECT_TRUE(waitUntil([&] { return displays.pointer() == QPointF(123, 456); }));
    EXPECT_EQ(displays.screenAt(QPointF(1919, 1079))->id, list.first().id);
    // 1919,1079 is the last pixel inside the frame; x 1920 is outside, so the frame's right edge
    // is exclusive.
    EXPECT_FALSE(displays.screenAt(QPointF(1920, 10)).has_value());
}
