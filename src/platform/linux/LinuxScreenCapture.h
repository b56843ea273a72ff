#pragma once
#include "platform/ScreenCapture.h"
#include "platform/linux/XcbShmGrab.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// X has no capture that leaves out one program's windows, so ours are hidden for the grab: hide, let the
// windows below repaint, grab the screen (through shared memory), show them again. Requests run one after another.
class LinuxScreenCapture : public ScreenCapture {
public:
    LinuxScreenCapture();
    void capture(quint32 displayId, QRectF frame, QSize pixelSize,
                 std::function<void(std::optional<QImage>)> completion) override;
    std::optional<QImage> grabNow(quint32 displayId, QRectF frame, QSize pixelSize) override;
    bool allowed() const override { return true; }   // X11 asks no permission

    // Time the screen gets to repaint after our windows are hidden.
    static constexpr int kSettleMs = 80;
    // The grab's shared memory (a whole screen's pixels) is let go this long after the last grab.
    static constexpr int kKeepSegmentMs = 10000;

private:
    struct Request {
        quint32 displayId;
        QRectF frame;
        QSize pixelSize;
        std::function<void(std::optional<QImage>)> completion;
    };
    void startNext();
    void grab();
    std::optional<QImage> grabDisplay(quint32 displayId, QRectF frame, QSize pixelSize);
    QList<Request> queue_;
    XcbShmGrab shm_;
    QTimer keepSegment_;
    struct Hidden {
        QPointer<QWidget> widget;   // set for widget windows, which are hidden through the widget
        QPointer<QWindow> window;
        bool wasActive = false;
    };
    QList<Hidden> hidden_;
    bool busy_ = false;
    QObject guard_;
};
