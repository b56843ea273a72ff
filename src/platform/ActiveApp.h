#pragma once
#include <QString>
#include <functional>
#include <optional>

struct RunningApp {
    std::optional<QString> bundleId;   // desktop-entry id or WM_CLASS instance on Linux
    std::optional<QString> name;
    std::optional<QString> path;       // executable path
    qint64 pid = 0;
};

class ActiveApp {
public:
    virtual ~ActiveApp() = default;
    virtual std::optional<RunningApp> frontmost() const = 0;
    // Called on the main thread whenever another application becomes active (this process included;
    // callers filter their own pid).
    virtual void setActivationHandler(std::function<void(const RunningApp&)> handler) = 0;
};
