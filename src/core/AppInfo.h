/*
 * The target app's identity; each text may be absent, and pid defaults to 0.
 */
#pragma once
#include <QString>
#include <optional>

// The session's target application.
struct AppInfo {
    std::optional<QString> bundleId;
    std::optional<QString> name;
    std::optional<QString> path;
    qint64 pid = 0;
};
