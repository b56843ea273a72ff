#pragma once
#include <QList>
#include <QString>
#include <optional>

// One on-screen window as the window server reports it. Any field may be missing; readers skip what they need
// and cannot find. Bounds are the outer frame in global top-left points.
struct WindowEntry {
    std::optional<qint64> pid;
    std::optional<int> layer;       // 0 for normal application windows
    std::optional<double> x, y, width, height;
    std::optional<QString> owner;   // the application's display name
    std::optional<QString> title;
    quint64 windowId = 0;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // Front to back, without this process's windows and without dock or desktop windows.
    virtual QList<WindowEntry> onScreenWindows() const = 0;
};
