/*
 * Reads and switches on the accessibility bus's enabled status over the session D-Bus, and
 * supplies the default way to find the process under a point. Both status calls block for at most
 * kTimeoutMs. When no window lookup is passed in, the constructor falls back to the installed
 * platform's window list.
 */
#include "platform/linux/LinuxAccessibility.h"
#include "platform/Platform.h"
#include <QDBusMessage>
#include <QDBusVariant>

namespace {
// Each status call waits at most this long for a reply.
constexpr int kTimeoutMs = 500;

// Builds a Properties call (Get or Set) on the accessibility bus object; callers append the
// interface, the property name and, for Set, the value.
QDBusMessage statusCall(const QString& method)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), method);
    return msg;
}

// The first on-screen window of the installed platform's list that holds the point.
std::optional<qint64> platformWindowPidAt(QPointF global)
{
    WindowList* list = Platform::instance().windowList.get();
    if (!list)
        return std::nullopt;
    for (const WindowEntry& w : list->onScreenWindows()) {
        // Windows missing any of position or size are skipped, since no rectangle can be built for
        // them.
        if (!w.x || !w.y || !w.width || !w.height)
            continue;
        if (QRectF(*w.x, *w.y, *w.width, *w.height).contains(global))
            return w.pid;
    }
    return std::nullopt;
}
} // namespace

LinuxAccessibility::LinuxAccessibility() : LinuxAccessibility(QDBusConnection::sessionBus()) {}

// An empty windowPidAt is replaced by platformWindowPidAt, so windowPidAt_ is always callable.
LinuxAccessibility::LinuxAccessibility(const QDBusConnection& bus, WindowPidAt windowPidAt)
    : bus_(bus), windowPidAt_(windowPidAt ? std::move(windowPidAt) : WindowPidAt(platformWindowPidAt))
{
}

bool LinuxAccessibility::trusted() const
{
    if (!bus_.isConnected())
        return false;
    QDBusMessage msg = statusCall(QStringLiteral("Get"));
    msg << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus_.call(msg, QDBus::Block, kTimeoutMs);
    // Error replies, time-outs and empty replies all read as not enabled.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The Get reply carries the property wrapped in a D-Bus variant, so it is unwrapped before the
    // bool conversion.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

void LinuxAccessibility::requestTrust()
{
    if (!bus_.isConnected())
        return;
    QDBusMessage msg = statusCall(QStringLiteral("Set"));
    msg << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // The reply is ignored; whether the switch took effect shows only in a later trusted() call.
    bus_.call(msg, QDBus::Block, kTimeoutMs);
}
