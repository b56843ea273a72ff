#pragma once
#include "platform/Notifier.h"
#include <QDBusConnection>
#include <optional>

// org.freedesktop.Notifications.Notify on the session bus, sent without waiting for an answer: with no
// notification server the call simply fails on the bus and nothing is shown.
class LinuxNotifier : public Notifier {
public:
    LinuxNotifier();
    explicit LinuxNotifier(const QDBusConnection& bus);
    void notify(const QString& title, const QString& body) override;

private:
    bool serverReadsMarkup();
    QDBusConnection bus_;
    std::optional<bool> markup_;
};
