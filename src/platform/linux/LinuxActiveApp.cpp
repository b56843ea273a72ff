/*
 * Tracks which application owns the window manager's active window. The constructor adds
 * property-change events to the root window's event mask and installs a native event filter. The
 * filter notices changes of _NET_ACTIVE_WINDOW and posts a single deferred check. That check
 * compares frontmost() with last_ and calls the handler only when the application changed.
 * frontmost() builds a RunningApp from the window's pid, its owner name, its desktop entry id or
 * window class, and the executable found under /proc.
 */
#include "platform/linux/LinuxActiveApp.h"
#include "platform/linux/XcbSupport.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>

using namespace xcbsupport;

namespace {
// Two nones are equal. If either side has a pid, the pids decide; otherwise both bundleId and name
// must match.
bool sameApp(const std::optional<RunningApp>& a, const std::optional<RunningApp>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->pid != 0 || b->pid != 0)
        return a->pid == b->pid;
    return a->bundleId == b->bundleId && a->name == b->name;
}
} // namespace

LinuxActiveApp::LinuxActiveApp()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Add property changes to whatever Qt already listens for on the root window.
    const xcb_window_t r = root();
    if (auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, r), nullptr)) {
        // Existing mask bits are kept so Qt's own root-window events still arrive.
        const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(a);
        xcb_change_window_attributes(c, r, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

LinuxActiveApp::~LinuxActiveApp()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<QString> LinuxActiveApp::executableOf(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    // An unreadable /proc link, such as for a process that has gone, gives an empty target and so
    // none.
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

std::optional<RunningApp> LinuxActiveApp::frontmost() const
{
    xcb_connection_t* c = connection();
    if (!c)
        return std::nullopt;
    const std::optional<quint32> active = cardinal(root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (!active || *active == XCB_NONE)
        return std::nullopt;
    const xcb_window_t w = *active;
    RunningApp app;
    if (auto pid = cardinal(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL))
        app.pid = qint64(*pid);
    QString entryId;
    app.name = windows_.ownerName(w, &entryId);
    // bundleId prefers the desktop entry id from the window list, else the first part of the
    // window class.
    if (!entryId.isEmpty()) {
        app.bundleId = entryId;
    } else if (auto cls = windowClass(w); cls && !cls->first.isEmpty()) {
        app.bundleId = cls->first;
    }
    app.path = executableOf(app.pid);
    // A window with no pid, name or bundle id gives none.
    if (app.pid == 0 && !app.name && !app.bundleId)
        return std::nullopt;
    return app;
}

void LinuxActiveApp::setActivationHandler(std::function<void(const RunningApp&)> handler)
{
    handler_ = std::move(handler);
    // last_ is seeded so that the application already in front is not reported as newly activated.
    last_ = frontmost();
}

bool LinuxActiveApp::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !handler_)
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type is masked off so events sent by other clients match too.
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* pn = static_cast<const xcb_property_notify_event_t*>(message);
    // While pending_ is set, further changes are absorbed into the check already posted.
    if (pn->window == root() && pn->atom == atom("_NET_ACTIVE_WINDOW") && !pending_) {
        // Look at the new window outside Qt's event dispatch; several changes in a row give one look.
        pending_ = true;
        QTimer::singleShot(0, &guard_, [this] { activeWindowChanged(); });
    }
    return false;
}

void LinuxActiveApp::activeWindowChanged()
{
    pending_ = false;
    const std::optional<RunningApp> now = frontmost();
    // No active window is a passing state (focus moving between windows), not another application.
    if (!now || sameApp(now, last_))
        return;
    last_ = now;
    if (handler_)
        handler_(*now);
}
