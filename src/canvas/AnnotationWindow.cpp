/*
 * Builds the session's overlay window at the given screen frame and fills it with one canvas of
 * the same size, whose origin sits at the window's top-left.
 */
#include "canvas/AnnotationWindow.h"
#include "canvas/AnnotationView.h"
#include "platform/Platform.h"

AnnotationWindow::AnnotationWindow(const QRectF& frame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(frame.toAlignedRect());
    view_ = new AnnotationView(QRectF(0, 0, frame.width(), frame.height()), this);
    // Focus given to the window passes on to the canvas.
    setFocusProxy(view_);
    if (OverlayWindowing* ow = Platform::instance().overlayWindowing.get())
        ow->prepare(this);
}

AnnotationWindow::~AnnotationWindow() = default;
