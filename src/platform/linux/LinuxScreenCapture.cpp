/*
 * Serves screenshot requests one at a time. capture queues a request and schedules startNext on
 * the event loop. startNext hides this program's visible top-level windows, waits kSettleMs, then
 * lets grab take the picture, show the windows again, run the completion and schedule the next
 * request. grabNow skips the queue and the hiding. Both paths use grabDisplay, which tries the
 * shared-memory grab first and falls back to Qt's screen grab.
 */
#include "platform/linux/LinuxScreenCapture.h"
#include "platform/DisplayChoice.h"
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/XcbSupport.h"
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {
// Returns null without a QApplication, because only widget programs have widgets; otherwise it
// searches the top-level widgets linearly.
QWidget* widgetOf(QWindow* w)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == w)
            return widget;
    }
    return nullptr;
}

// Windows that take part in the capture as they are: the tray icon lives inside the tray's own window,
// and hiding a popup menu would close it.
bool keepShown(QWindow* w, QWidget* widget)
{
    // Popups, tooltips and desktop windows are never hidden.
    if (w->type() == Qt::Popup || w->type() == Qt::ToolTip || w->type() == Qt::Desktop)
        return true;
    return widget && widget->inherits("QSystemTrayIconSys");
}

// Waiting for a reply forces the server to handle every earlier request from this client,
// including the unmaps, before the settle timer starts.
void roundTrip()
{
    if (xcb_connection_t* c = xcbsupport::connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
} // namespace

LinuxScreenCapture::LinuxScreenCapture()
{
    // A session grabs at its start and at its end; between sessions the memory goes back.
    keepSegment_.setSingleShot(true);
    // The timer is restarted at every grab, so the segment is released only after kKeepSegmentMs
    // passes with no grab.
    QObject::connect(&keepSegment_, &QTimer::timeout, &guard_, [this] { shm_.release(); });
}

void LinuxScreenCapture::capture(quint32 displayId, QRectF frame, QSize pixelSize,
                                 std::function<void(std::optional<QImage>)> completion)
{
    queue_.append({displayId, frame, pixelSize, std::move(completion)});
    // busy_ stays true until startNext finds the queue empty, so later captures only append and
    // never start a second run.
    if (!busy_) {
        busy_ = true;
        // never answer inside the caller's own call
        QTimer::singleShot(0, &guard_, [this] { startNext(); });
    }
}

void LinuxScreenCapture::startNext()
{
    if (queue_.isEmpty()) {
        busy_ = false;
        return;
    }
    // Each hidden window keeps its widget, its window and whether it was active, so grab can bring
    // it back and hand focus back.
    hidden_.clear();
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        QWidget* widget = widgetOf(w);
        if (!w->isVisible() || keepShown(w, widget))
            continue;
        hidden_.append({widget, w, w->isActive()});
        if (widget)
            widget->hide();
        else
            w->hide();
    }
    // With nothing hidden there is nothing to repaint, so the grab runs at once without the settle
    // delay.
    if (hidden_.isEmpty()) {
        grab();
        return;
    }
    roundTrip();
    QTimer::singleShot(kSettleMs, &guard_, [this] { grab(); });
}

// Runs synchronously and hides nothing, so this program's windows can appear in the picture.
std::optional<QImage> LinuxScreenCapture::grabNow(quint32 displayId, QRectF frame, QSize pixelSize)
{
    return grabDisplay(displayId, frame, pixelSize);
}

std::optional<QImage> LinuxScreenCapture::grabDisplay(quint32 displayId, QRectF frame, QSize pixelSize)
{
    // displays is filled in the same order as screens, so index i of the chosen display finds its
    // QScreen.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<DisplayInfo> displays;
    for (QScreen* s : screens)
        displays.append(LinuxDisplays::describe(s));
    const std::optional<DisplayInfo> chosen = chooseCaptureDisplay(displays, displayId, frame.size());
    if (!chosen)
        return std::nullopt;
    for (int i = 0; i < displays.size(); ++i) {
        if (displays[i].id != chosen->id)
            continue;
        QScreen* screen = screens[i];
        const double dpr = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        // Qt geometry times the pixel ratio gives server pixels: a screen at x 1920, 1920 wide,
        // with ratio 2 is grabbed at x 3840, 3840 wide.
        QImage img = shm_.grab(QRect(QPoint(qRound(g.x() * dpr), qRound(g.y() * dpr)),
                                     QSize(qRound(g.width() * dpr), qRound(g.height() * dpr))));
        keepSegment_.start(kKeepSegmentMs);
        // The shared-memory grab can fail and return a null image; Qt's grab of the whole screen
        // is the fallback.
        if (img.isNull())
            img = screen->grabWindow(0).toImage();
        if (img.isNull())
            return std::nullopt;
        // Scales to the requested size, ignoring aspect ratio, only when pixelSize is valid and
        // non-empty.
        if (pixelSize.isValid() && !pixelSize.isEmpty() && img.size() != pixelSize)
            img = img.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        img.setDevicePixelRatio(1.0);
        return img;
    }
    return std::nullopt;
}

void LinuxScreenCapture::grab()
{
    // Only reached from startNext after it found the queue non-empty, so takeFirst has an element.
    Request req = queue_.takeFirst();
    std::optional<QImage> result = grabDisplay(req.displayId, req.frame, req.pixelSize);

    for (const Hidden& h : std::as_const(hidden_)) {
        if (h.widget)
            h.widget->show();
        else if (h.window)
            h.window->show();
        // Focus is requested again only for the window that held it before hiding.
        if (h.wasActive && h.window)
            h.window->requestActivate();
    }
    hidden_.clear();

    // A request without a completion is still grabbed, and its result is dropped.
    if (req.completion)
        req.completion(std::move(result));
    // the next request, if any, after this completion's own work
    QTimer::singleShot(0, &guard_, [this] { startNext(); });
}
