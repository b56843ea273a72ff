#pragma once
#include "platform/OverlayWindowing.h"
#include "platform/WheelClicks.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The overlay's window-system side on X11: EWMH state for topmost and sticky, Qt's input-transparent window
// flag for click-through, and XTest for passing the scroll wheel to the window below.
class LinuxOverlayWindowing : public OverlayWindowing {
public:
    void prepare(QWidget* overlay) override;
    void setClickThrough(QWidget* overlay, bool on) override;
    bool clickThrough(const QWidget* overlay) const override;
    void focus(QWidget* overlay) override;
    bool altHeld() const override;
    void postScroll(QWidget* overlay, QPointF globalPoint, QPoint angleDelta) override;

private:
    struct Scroll {
        QPointer<QWidget> overlay;
        QPointF at;
        QPoint delta;
        bool wasThrough = false;
        int tries = 0;
    };
    void sendNext();
    QList<Scroll> scrolls_;
    bool sending_ = false;
    WheelClicks wheel_;
    QObject guard_;
};
