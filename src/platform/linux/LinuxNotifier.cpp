/*
 * Shows desktop notifications by calling org.freedesktop.Notifications.Notify on a D-Bus
 * connection, which is the session bus unless another is passed in. Before sending, notify asks
 * serverReadsMarkup whether the body must be HTML-escaped. That answer comes from a blocking
 * GetCapabilities call and is cached in markup_ once the server replies. Neither call starts a
 * notification service that is not already running.
 */
#include "platform/linux/LinuxNotifier.h"
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

LinuxNotifier::LinuxNotifier() : bus_(QDBusConnection::sessionBus()) {}

LinuxNotifier::LinuxNotifier(const QDBusConnection& bus) : bus_(bus) {}

void LinuxNotifier::notify(const QString& title, const QString& body)
{
    if (!bus_.isConnected())
        return;
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("Notify"));
    // The body is plain text (it can hold the agent's words); a server that reads markup must not see any.
    const QString plainBody = serverReadsMarkup() ? body.toHtmlEscaped() : body;
    // Notify arguments in order: app name, replaces id 0 so a new notification is made, no icon,
    // summary, body, no actions, no hints, and expire timeout -1 so the server picks the duration.
    msg << QStringLiteral("Quillfen") << quint32(0) << QString() << title << plainBody << QStringList()
        << QVariantMap() << qint32(-1);
    msg.setAutoStartService(false);
    // The reply is never read, so a failed call goes unnoticed.
    bus_.asyncCall(msg);
}

bool LinuxNotifier::serverReadsMarkup()
{
    if (markup_)
        return *markup_;
    QDBusMessage msg = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("GetCapabilities"));
    msg.setAutoStartService(false);
    // Blocks the caller for up to 500 ms when the server is slow or absent.
    const QDBusMessage reply = bus_.call(msg, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true;   // unknown: escaping is the safe side; asked again next time
    // Only a real reply is cached; after a failure every notify pays the blocking query again.
    markup_ = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    return *markup_;
}
