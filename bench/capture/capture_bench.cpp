// Capture latency on the current X display: the first capture and the median of warm ones through the capture
// service (request to completion; no window of ours is shown, so there is nothing to hide and no settle time),
// and Qt's own screen grab for comparison.
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/LinuxScreenCapture.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <algorithm>
#include <cstdio>

namespace {
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double serviceCapture(LinuxScreenCapture& capture, const DisplayInfo& d, QSize size)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    bool got = false;
    capture.capture(d.id, d.frame, size, [&](std::optional<QImage> img) {
        got = img.has_value();
        loop.quit();
    });
    loop.exec();
    return got ? t.nsecsElapsed() / 1e6 : -1;
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int rounds = 30;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize px = screen->geometry().size() * screen->devicePixelRatio();
    std::printf("screen %dx%d\n", px.width(), px.height());

    LinuxScreenCapture capture;
    const DisplayInfo d = LinuxDisplays().screens().first();
    const double firstMs = serviceCapture(capture, d, px);
    QList<double> service;
    for (int i = 0; i < rounds; ++i)
        service << serviceCapture(capture, d, px);
    std::printf("  capture call  first %7.1f ms   warm median %6.1f ms   (request to completion, %d rounds)\n", firstMs,
                median(service), rounds);
    QList<double> scaled;
    for (int i = 0; i < rounds; ++i)
        scaled << serviceCapture(capture, d, px / 2);
    std::printf("  scaled to %dx%d   warm median %6.1f ms\n", px.width() / 2, px.height() / 2, median(scaled));

    // Qt's own grab, for comparison (it reads the image through the X socket)
    QElapsedTimer t;
    t.start();
    QImage first = screen->grabWindow(0).toImage();
    const double qtFirstMs = t.nsecsElapsed() / 1e6;
    QList<double> warm;
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        QImage img = screen->grabWindow(0).toImage();
        warm << t.nsecsElapsed() / 1e6;
    }
    std::printf("  Qt's grab     first %7.1f ms   warm median %6.1f ms\n", qtFirstMs, median(warm));
    return first.isNull() ? 1 : 0;
}
