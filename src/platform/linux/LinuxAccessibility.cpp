#include "platform/linux/LinuxAccessibility.h"
#include <QDBusMessage>
#include <QDBusVariant>

namespace {
constexpr int kTimeoutMs = 500;

QDBusMessage statusCall(const QString& method)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), method);
    return msg;
}
} // namespace

LinuxAccessibility::LinuxAccessibility() : bus_(QDBusConnection::sessionBus()) {}

LinuxAccessibility::LinuxAccessibility(const QDBusConnection& bus) : bus_(bus) {}

bool LinuxAccessibility::trusted() const
{
    if (!bus_.isConnected())
        return false;
    QDBusMessage msg = statusCall(QStringLiteral("Get"));
    msg << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus_.call(msg, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

void LinuxAccessibility::requestTrust()
{
    if (!bus_.isConnected())
        return;
    QDBusMessage msg = statusCall(QStringLiteral("Set"));
    msg << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    bus_.call(msg, QDBus::Block, kTimeoutMs);
}
