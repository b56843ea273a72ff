#pragma once
#include "platform/Accessibility.h"
#include <QDBusConnection>

// Other programs' elements are readable when the accessibility bus is enabled: org.a11y.Status.IsEnabled on
// the session bus's org.a11y.Bus. Asking for access switches it on, which needs no user prompt here.
class LinuxAccessibility : public Accessibility {
public:
    LinuxAccessibility();
    explicit LinuxAccessibility(const QDBusConnection& bus);
    bool trusted() const override;
    void requestTrust() override;

private:
    QDBusConnection bus_;
};
