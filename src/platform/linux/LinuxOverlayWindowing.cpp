#include "platform/linux/LinuxOverlayWindowing.h"
#include "platform/linux/XcbSupport.h"
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <xcb/xtest.h>

using namespace xcbsupport;

namespace {
// How long a forwarded scroll waits for the window manager to let pointer events through the overlay.
constexpr int kRetryMs = 5;
constexpr int kMaxTries = 40;

void addAtoms(xcb_window_t w, xcb_atom_t prop, const QList<xcb_atom_t>& add)
{
    xcb_connection_t* c = connection();
    QList<quint32> atoms = cardinals(w, prop, XCB_ATOM_ATOM);
    for (xcb_atom_t a : add) {
        if (a != XCB_NONE && !atoms.contains(a))
            atoms.append(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, XCB_ATOM_ATOM, 32, atoms.size(), atoms.constData());
}

// The top-level (frame) window that holds w, a direct child of the root.
xcb_window_t topLevelOf(xcb_window_t w)
{
    xcb_connection_t* c = connection();
    const xcb_window_t r = root();
    for (int depth = 0; depth < 16 && w != XCB_NONE; ++depth) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t)
            return XCB_NONE;
        const xcb_window_t parent = t->parent;
        std::free(t);
        if (parent == r)
            return w;
        w = parent;
    }
    return XCB_NONE;
}
} // namespace

void LinuxOverlayWindowing::prepare(QWidget* overlay)
{
    overlay->setWindowFlags(overlay->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                            | Qt::NoDropShadowWindowHint);
    const xcb_window_t w = xcb_window_t(overlay->winId());
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Set on the unmapped window, these become its initial state when it is mapped.
    addAtoms(w, atom("_NET_WM_STATE"),
             {atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_STATE_STICKY"), atom("_NET_WM_STATE_SKIP_TASKBAR"),
              atom("_NET_WM_STATE_SKIP_PAGER")});
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

void LinuxOverlayWindowing::setClickThrough(QWidget* overlay, bool on)
{
    if (!overlay)
        return;
    overlay->winId();   // makes the native window, and with it the QWindow
    if (QWindow* win = overlay->windowHandle()) {
        // The window's own flag, not the widget's: changing the widget's flags would hide it.
        win->setFlag(Qt::WindowTransparentForInput, on);
    }
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

bool LinuxOverlayWindowing::clickThrough(const QWidget* overlay) const
{
    const QWindow* win = overlay ? overlay->windowHandle() : nullptr;
    return win && win->flags().testFlag(Qt::WindowTransparentForInput);
}

void LinuxOverlayWindowing::focus(QWidget* overlay)
{
    if (!overlay)
        return;
    overlay->raise();
    overlay->activateWindow();
    if (QWindow* win = overlay->windowHandle())
        win->requestActivate();
}

bool LinuxOverlayWindowing::altHeld() const
{
    xcb_connection_t* c = connection();
    if (!c)
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, root()), nullptr);
    if (!p)
        return false;
    const bool held = p->mask & modifierMasks().alt;
    std::free(p);
    return held;
}

void LinuxOverlayWindowing::postScroll(QWidget* overlay, QPointF globalPoint, QPoint angleDelta)
{
    if (!overlay || !connection() || angleDelta.isNull())
        return;
    scrolls_.append({overlay, globalPoint, angleDelta});
    if (!sending_)
        sendNext();
}

void LinuxOverlayWindowing::sendNext()
{
    sending_ = false;
    if (scrolls_.isEmpty())
        return;
    xcb_connection_t* c = connection();
    Scroll& s = scrolls_.first();
    if (!s.overlay) {
        scrolls_.removeFirst();
        sendNext();
        return;
    }
    if (s.tries == 0) {
        s.wasThrough = clickThrough(s.overlay);
        setClickThrough(s.overlay, true);
    }
    // Pointer position in the server's pixels.
    const QScreen* screen = QGuiApplication::screenAt(s.at.toPoint());
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    const qint16 x = qint16(std::lround(s.at.x() * dpr)), y = qint16(std::lround(s.at.y() * dpr));
    const xcb_window_t r = root();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, r, x, y, 0);

    // A window manager's frame takes the input shape of its client a moment later; until then the pointer
    // is still over the overlay, and the wheel would come back to it.
    const xcb_window_t ours = topLevelOf(xcb_window_t(s.overlay->winId()));
    xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, r), nullptr);
    const bool overOurs = p && p->child != XCB_NONE && p->child == ours;
    std::free(p);
    if (overOurs && ++s.tries < kMaxTries) {
        sending_ = true;
        QTimer::singleShot(kRetryMs, &guard_, [this] { sendNext(); });
        return;
    }

    const auto press = [&](quint8 button, int n) {
        for (int i = 0; i < n; ++i) {
            xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, r, 0, 0, 0);
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, r, 0, 0, 0);
        }
    };
    const QPoint clicks = wheel_.add(s.delta);
    press(clicks.y() > 0 ? 4 : 5, std::abs(clicks.y()));   // up, down
    press(clicks.x() > 0 ? 6 : 7, std::abs(clicks.x()));   // left, right
    // The server has routed the fake buttons by now: requests of one client run in order.
    xcb_flush(c);
    if (!s.wasThrough)
        setClickThrough(s.overlay, false);
    scrolls_.removeFirst();
    sendNext();
}
