#pragma once
#include "platform/Accessibility.h"
#include "platform/linux/AtspiCalls.h"
#include <QDBusConnection>
#include <functional>

class AtspiNode;
typedef struct _AtspiAccessible AtspiAccessible;

// Other programs' elements are readable when the accessibility bus is enabled: org.a11y.Status.IsEnabled on
// the session bus's org.a11y.Bus. Asking for access switches it on, which needs no user prompt here.
// Elements come from AT-SPI: the top window under a point (from the window list, which leaves out this
// process), the AT-SPI application with that window's process id, then down child by child. This process is
// never asked: it would have to answer itself on the thread that waits.
class LinuxAccessibility : public Accessibility {
public:
    // The process id of the top window at a global point, or none.
    using WindowPidAt = std::function<std::optional<qint64>(QPointF)>;

    LinuxAccessibility();   // the installed platform's window list
    explicit LinuxAccessibility(const QDBusConnection& bus, WindowPidAt windowPidAt = {});
    bool trusted() const override;
    void requestTrust() override;
    AxElement elementAt(QPointF global) override;
    std::optional<AxValue> attribute(const AxElement& element, AxAttribute which) override;

private:
    bool ready();
    AtspiAccessible* applicationOf(qint64 pid);
    AtspiAccessible* topLevelAt(AtspiAccessible* app, qint64 pid, QPointF global);
    AtspiAccessible* deepestAt(AtspiAccessible* from, qint64 pid, QPointF global);
    std::optional<int> role(AtspiAccessible* object, qint64 pid);
    std::optional<QRectF> extents(AtspiAccessible* object, qint64 pid);
    bool secret(const AtspiNode& node);
    std::optional<AxValue> value(const AtspiNode& node, AxAttribute which);
    AxElement scrollBar(const AtspiNode& node, bool vertical);
    void findBars(const AtspiNode& node);
    bool isScrollArea(const AtspiNode& node, int atspiRole);

    QDBusConnection bus_;
    WindowPidAt windowPidAt_;
    AtspiCalls calls_;
    int init_ = -1;   // -1 not tried, 0 ready, else failed
};
