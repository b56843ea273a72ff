// Pointer and key handling of the canvas: Qt's events in, the model's editing in view points.
#include "canvas/AnnotationView.h"
#include "canvas/CanvasKeys.h"
#include "platform/Platform.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace {
// How long the overlay lets pointer events through after passing on a scroll.
constexpr int kScrollForwardMs = 60;

OverlayWindowing* overlayWindowing()
{
    return Platform::instance().overlayWindowing.get();
}
} // namespace

void AnnotationView::bringForward()
{
    if (OverlayWindowing* ow = overlayWindowing())
        ow->focus(window());
    else
        window()->activateWindow();
}

void AnnotationView::makeFirstResponder()
{
    setFocus(Qt::MouseFocusReason);
}

void AnnotationView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pointerDown(toView(event->position()), 1);
}

void AnnotationView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt turns the second press of a double click into this event
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pointerDown(toView(event->position()), 2);
}

void AnnotationView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pointerDragged(toView(event->position()));
    else if (event->buttons() == Qt::NoButton)
        pointerMoved(toView(event->position()));
}

void AnnotationView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pointerUp();
}

void AnnotationView::wheelEvent(QWheelEvent* event)
{
    OverlayWindowing* ow = overlayWindowing();
    if (!controller || !ow || event->angleDelta().isNull()) {
        QWidget::wheelEvent(event);
        return;
    }
    // Every step goes below, also those that reach us while the window is still open: the platform adds them
    // up into whole wheel clicks, so a touchpad's small steps are neither dropped nor rounded up.
    QWidget* overlay = window();
    if (!forwardingScroll)
        ow->setClickThrough(overlay, true);
    forwardingScroll = true;
    ow->postScroll(overlay, event->globalPosition(), event->angleDelta());
    event->accept();
    const int generation = ++scrollForwardGeneration;
    QTimer::singleShot(kScrollForwardMs, this, [this, generation] {
        if (generation != scrollForwardGeneration)
            return;
        forwardingScroll = false;
        OverlayWindowing* windowing = overlayWindowing();
        if (!windowing)
            return;
        const bool pass = (controller && controller->passStickyOn()) || windowing->altHeld();
        windowing->setClickThrough(window(), pass);
    });
}

void AnnotationView::keyPressEvent(QKeyEvent* event)
{
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    switch (canvasKeyFor(event->nativeScanCode(), event->key(), x11)) {
    case CanvasKey::StepMode:
        stepMode = !stepMode;
        return;
    case CanvasKey::Z:
        if (commandHeld(event->modifiers())) {
            undo();
            return;
        }
        break;
    case CanvasKey::Change:
        setPinKind(QStringLiteral("change"));
        return;
    case CanvasKey::Voice:
        if (!event->isAutoRepeat()) {
            startVoice();
            return;
        }
        break;
    case CanvasKey::Bug:
        setPinKind(QStringLiteral("bug"));
        return;
    case CanvasKey::Question:
        setPinKind(QStringLiteral("question"));
        return;
    case CanvasKey::Delete:
    case CanvasKey::ForwardDelete:
        deleteSelection();
        return;
    case CanvasKey::Escape:
        if (controller)
            controller->finish(true, false, nullptr);
        return;
    case CanvasKey::Other:
        break;
    }
    QWidget::keyPressEvent(event);
}

void AnnotationView::keyReleaseEvent(QKeyEvent* event)
{
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (canvasKeyFor(event->nativeScanCode(), event->key(), x11) == CanvasKey::Voice) {
        // X11 repeats a held key as release and press pairs; only the real release ends the recording
        if (!event->isAutoRepeat())
            stopVoice();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
