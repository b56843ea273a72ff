/*
 * Lists Qt's screens with the primary first, giving each a display id taken from the RandR monitor
 * of the same name. monitorIds asks the X server for every active monitor's name and id; idFor
 * looks a screen up there, and otherwise interns the screen name as an atom or, with no X
 * connection, hashes it. describe and screenFor fetch the monitors again on each call.
 */
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/XcbSupport.h"
#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <cstdlib>
#include <xcb/randr.h>

namespace {
// RandR monitor name -> id
QHash<QString, quint32> monitorIds()
{
    QHash<QString, quint32> ids;
    xcb_connection_t* c = xcbsupport::connection();
    if (!c)
        return ids;
    xcb_randr_get_monitors_reply_t* r =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, xcbsupport::root(), 1), nullptr);
    if (!r)
        return ids;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
        xcb_get_atom_name_reply_t* n = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr);
        if (!n)
            continue;
        const QString name = QString::fromLatin1(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
        std::free(n);
        const int outputs = xcb_randr_monitor_info_outputs_length(it.data);
        // The id is the monitor's first output, else its name atom.
        ids.insert(name, outputs > 0 ? xcb_randr_monitor_info_outputs(it.data)[0] : it.data->name);
    }
    std::free(r);
    return ids;
}

quint32 idFor(const QScreen* s, const QHash<QString, quint32>& ids)
{
    if (auto it = ids.constFind(s->name()); it != ids.constEnd())
        return *it;
    // Interning the same name always yields the same atom, so the id stays the same for the
    // screen.
    if (xcbsupport::connection())
        return xcbsupport::atom(s->name().toLatin1().constData());
    // no window system to ask (offscreen): a name-derived id, never 0
    return quint32(qHash(s->name())) | 1u;
}

DisplayInfo describeWith(const QScreen* s, const QHash<QString, quint32>& ids)
{
    DisplayInfo d;
    d.id = idFor(s, ids);
    d.name = s->name();
    d.frame = QRectF(s->geometry());
    d.pixelsPerPoint = s->devicePixelRatio();
    return d;
}
} // namespace

QList<DisplayInfo> LinuxDisplays::screens() const
{
    QList<DisplayInfo> out;
    const QHash<QString, quint32> ids = monitorIds();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        out.append(describeWith(primary, ids));
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != primary)
            out.append(describeWith(s, ids));
    }
    return out;
}

QPointF LinuxDisplays::pointer() const
{
    return QPointF(QCursor::pos());
}

DisplayInfo LinuxDisplays::describe(const QScreen* screen)
{
    return describeWith(screen, monitorIds());
}

QScreen* LinuxDisplays::screenFor(quint32 displayId)
{
    const QHash<QString, quint32> ids = monitorIds();
    for (QScreen* s : QGuiApplication::screens()) {
        // The monitor list is fetched again, and the first screen whose id matches is returned.
        if (idFor(s, ids) == displayId)
            return s;
    }
    return nullptr;
}
