#pragma once
#include <QPoint>
#include <QPointF>

class QWidget;

// What the overlay needs from the window system beyond plain Qt windows.
class OverlayWindowing {
public:
    virtual ~OverlayWindowing() = default;
    // Topmost, on all desktops, no taskbar entry, no shadow. Call before the first show.
    virtual void prepare(QWidget* overlay) = 0;
    // Lets pointer events through to the windows below, switched at run time without re-showing.
    virtual void setClickThrough(QWidget* overlay, bool on) = 0;
    virtual bool clickThrough(const QWidget* overlay) const = 0;
    virtual void focus(QWidget* overlay) = 0;
    virtual bool altHeld() const = 0;
    // Posts a scroll-wheel event at a global point to whatever lies below the overlay.
    virtual void postScroll(QWidget* overlay, QPointF globalPoint, QPoint angleDelta) = 0;
};
