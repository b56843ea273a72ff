/*
 * Lists visible top-level windows from front to back using X11 and EWMH properties.
 * clientsFrontToBack reads the window manager's stacking list, or walks the root's children when
 * that list is empty. describe filters each window and measures it. onScreenWindows joins the two.
 */
#include "platform/linux/LinuxWindowList.h"
#include "platform/linux/XcbSupport.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

using namespace xcbsupport;

namespace {
// An unmapped window, or one whose attributes cannot be read, counts as not viewable.
// override_redirect is reported only when the caller asks for it.
bool viewable(xcb_connection_t* c, xcb_window_t w, bool* overrideRedirect = nullptr)
{
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!a)
        return false;
    const bool ok = a->map_state == XCB_MAP_STATE_VIEWABLE;
    if (overrideRedirect)
        *overrideRedirect = a->override_redirect;
    std::free(a);
    return ok;
}

// X returns children in stacking order, bottom-most first; a failed query gives an empty list.
QList<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w)
{
    QList<xcb_window_t> out;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!t)
        return out;
    const xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
        out.append(kids[i]);
    std::free(t);
    return out;
}

// A reparenting window manager puts the client one level below its frame; the client carries WM_STATE.
xcb_window_t clientOf(xcb_connection_t* c, xcb_window_t top)
{
    // Searches only one level down; when no window carries WM_STATE the frame itself is returned.
    const xcb_atom_t wmState = atom("WM_STATE");
    if (hasProperty(top, wmState))
        return top;
    for (xcb_window_t child : children(c, top)) {
        if (hasProperty(child, wmState))
            return child;
    }
    return top;
}

// One scale, from the primary screen, is used for every window; a missing screen or non-positive
// ratio gives 1.
double nativeScale()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpr = s ? s->devicePixelRatio() : 1.0;
    return dpr > 0 ? dpr : 1.0;
}
} // namespace

QList<xcb_window_t> LinuxWindowList::clientsFrontToBack()
{
    QList<xcb_window_t> out;
    xcb_connection_t* c = connection();
    if (!c)
        return out;
    const xcb_window_t r = root();
    // The EWMH list runs bottom to top, so reading it backwards gives front to back.
    const QList<quint32> stacking = cardinals(r, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!stacking.isEmpty()) {
        for (auto it = stacking.crbegin(); it != stacking.crend(); ++it)
            out.append(*it);
        return out;
    }
    // no window manager: the root's children, also bottom to top
    const QList<xcb_window_t> tops = children(c, r);
    for (auto it = tops.crbegin(); it != tops.crend(); ++it) {
        bool overrideRedirect = false;
        // Skips unmapped windows and override-redirect ones such as menus and tooltips, which no
        // window manager manages.
        if (!viewable(c, *it, &overrideRedirect) || overrideRedirect)
            continue;
        out.append(clientOf(c, *it));
    }
    return out;
}

std::optional<QString> LinuxWindowList::ownerName(xcb_window_t client, QString* entryId) const
{
    const auto cls = windowClass(client);
    if (!cls)
        return std::nullopt;
    // Prefers the desktop entry's name for the WM_CLASS pair, then the pair's second part, then
    // its first when the second is empty.
    if (auto e = names_.find(cls->first, cls->second)) {
        if (entryId)
            *entryId = e->id;
        return e->name;
    }
    if (!cls->second.isEmpty())
        return cls->second;
    return cls->first;
}

std::optional<WindowEntry> LinuxWindowList::describe(xcb_window_t client) const
{
    xcb_connection_t* c = connection();
    if (!c || !viewable(c, client))
        return std::nullopt;

    const QList<quint32> types = cardinals(client, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    // Panels and desktop backgrounds are not listed.
    if (types.contains(atom("_NET_WM_WINDOW_TYPE_DOCK")) || types.contains(atom("_NET_WM_WINDOW_TYPE_DESKTOP")))
        return std::nullopt;

    WindowEntry e;
    e.windowId = client;
    if (auto pid = cardinal(client, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL)) {
        // This program's own windows are left out; windows without _NET_WM_PID are kept with no
        // pid.
        if (qint64(*pid) == QCoreApplication::applicationPid())
            return std::nullopt;
        e.pid = qint64(*pid);
    }
    // Windows kept above the others float over normal windows, as utility panels do elsewhere.
    const QList<quint32> states = cardinals(client, atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    e.layer = states.contains(atom("_NET_WM_STATE_ABOVE")) ? 3 : 0;

    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, client, root(), 0, 0), nullptr);
    // If either query fails, position and size keep WindowEntry's defaults. Frame extents widen
    // the client to its frame: a client at 100,50, 800 by 600, with left 2, right 2, top 30,
    // bottom 2 and scale 1 gives 98,20, 804 by 632.
    if (g && t) {
        const QList<quint32> ext = cardinals(client, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        const double left = ext.value(0), right = ext.value(1), top = ext.value(2), bottom = ext.value(3);
        const double s = nativeScale();
        e.x = (t->dst_x - left) / s;
        e.y = (t->dst_y - top) / s;
        e.width = (g->width + left + right) / s;
        e.height = (g->height + top + bottom) / s;
    }
    // std::free accepts null, so a failed reply needs no check here.
    std::free(g);
    std::free(t);

    e.owner = ownerName(client);
    e.title = windowTitle(client);
    return e;
}

QList<WindowEntry> LinuxWindowList::onScreenWindows() const
{
    QList<WindowEntry> out;
    // Keeps the front-to-back order and drops every window that describe rejects.
    for (xcb_window_t w : clientsFrontToBack()) {
        if (auto e = describe(w))
            out.append(*e);
    }
    return out;
}
