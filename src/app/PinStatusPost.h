#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

inline constexpr int pinStatusTimeoutMs = 8000;

// <host>/api/pins/by-note/<note id>/<pin id>/status with each id percent-encoded as exactly one path segment
// ("/" too), so no id can reach another route. None when an id is "." or ".." (a path would resolve them) or
// the result is not an http(s) address.
std::optional<QUrl> pinStatusUrl(const QString& host, const QString& noteId, const QString& pinId);
// {"status": ..., "project": ...}, compact.
QByteArray pinStatusBody(const QString& status, const QString& project);
// Posts a pin's new status to a team server and blocks the calling thread until the request ends. The answer is
// not looked at and nothing is retried.
void postPinStatus(const QString& host, const QString& token, const QString& project, const QString& noteId,
                   const QString& pinId, const QString& status, int timeoutMs = pinStatusTimeoutMs);
