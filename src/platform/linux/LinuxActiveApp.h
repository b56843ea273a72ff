#pragma once
#include "platform/ActiveApp.h"
#include "platform/linux/LinuxWindowList.h"
#include <QAbstractNativeEventFilter>
#include <QObject>

// The frontmost application is the owner of the window manager's active window (_NET_ACTIVE_WINDOW); a change
// of that root property, seen in Qt's native event stream, reports a newly active application.
class LinuxActiveApp : public ActiveApp, private QAbstractNativeEventFilter {
public:
    LinuxActiveApp();
    ~LinuxActiveApp() override;
    std::optional<RunningApp> frontmost() const override;
    void setActivationHandler(std::function<void(const RunningApp&)> handler) override;

    static std::optional<QString> executableOf(qint64 pid);

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void activeWindowChanged();

    std::function<void(const RunningApp&)> handler_;
    std::optional<RunningApp> last_;
    bool pending_ = false;
    QObject guard_;   // context of posted work, so none of it runs after this is gone
    LinuxWindowList windows_;
};
