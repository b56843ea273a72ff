// A real capture of the private desktop through the controller: another program's window is in the image,
// this program's own window on top of it is not.
#include "app/TavuController.h"
#include "platform/DesktopTestSupport.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/LinuxScreenCapture.h"
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class Solid : public QWidget {
public:
    explicit Solid(QColor c) : color_(c)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// Installs the real displays and capture for one test.
struct RealCapture {
    RealCapture()
    {
        Platform& p = Platform::instance();
        oldDisplays = std::move(p.displays);
        oldCapture = std::move(p.screenCapture);
        p.displays = std::make_unique<LinuxDisplays>();
        p.screenCapture = std::make_unique<LinuxScreenCapture>();
    }
    ~RealCapture()
    {
        Platform& p = Platform::instance();
        p.displays = std::move(oldDisplays);
        p.screenCapture = std::move(oldCapture);
    }
    std::unique_ptr<Displays> oldDisplays;
    std::unique_ptr<ScreenCapture> oldCapture;
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

} // namespace

TEST(CaptureDesktop, OtherWindowsAreCapturedAndOwnWindowsLeftOut)
{
    RealCapture real;
    const QColor theirs(255, 0, 255), ours(0, 200, 0);
    desktoptest::TestWindow other(QStringLiteral("capture target"), 300, 200, 500, 400, theirs.name());
    ASSERT_TRUE(other.ready());
    Solid overlay(ours);
    overlay.setGeometry(400, 300, 300, 200);
    overlay.show();

    // Both are on the screen: ours covers the middle of theirs.
    QScreen* screen = QGuiApplication::primaryScreen();
    auto grabbed = [&](QPoint p) { return screen->grabWindow(0).toImage().pixelColor(p); };
    ASSERT_TRUE(desktoptest::waitUntil([&] { return near(grabbed({550, 400}), ours) && near(grabbed({330, 230}), theirs); }))
        << "test windows did not appear";

    const DisplayInfo display = LinuxDisplays::describe(screen);
    TavuController controller;
    std::optional<std::optional<QImage>> result;
    controller.captureDisplay(display.id, display.frame, 1.0, [&](std::optional<QImage> img) { result = img; });
    ASSERT_TRUE(desktoptest::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    const QImage& img = **result;
    EXPECT_EQ(img.size(), QSize(1920, 1080));
    EXPECT_TRUE(near(img.pixelColor(550, 400), theirs)) << img.pixelColor(550, 400).name().toStdString();
    EXPECT_TRUE(near(img.pixelColor(330, 230), theirs));
    // and our window is back once the capture is done
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(desktoptest::waitUntil([&] { return near(grabbed({550, 400}), ours); }));
}

TEST(CaptureDesktop, WantedSizeAndScaleGiveThePixelSize)
{
    RealCapture real;
    QScreen* screen = QGuiApplication::primaryScreen();
    TavuController controller;
    std::optional<std::optional<QImage>> result;
    // id 0 matches no display: the size picks the screen; 2 pixels per point doubles the image
    controller.captureDisplay(0, QRectF(QPointF(0, 0), screen->size()), 2.0,
                              [&](std::optional<QImage> img) { result = img; });
    ASSERT_TRUE(desktoptest::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->size(), screen->size() * 2);
}
