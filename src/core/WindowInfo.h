#pragma once
#include <QList>
#include <QString>
#include <optional>

// The session's target window. framePx holds points relative to the session screen (x, y, w, h).
struct WindowInfo {
    std::optional<QString> title;
    std::optional<QList<int>> framePx;
};
