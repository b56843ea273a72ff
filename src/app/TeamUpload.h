#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

inline constexpr int teamNoteTimeoutMs = 6000;
inline constexpr int teamShotTimeoutMs = 20000;

// POSTs the note to <host>/api/note; the server's "shot_name" when it answers 200 with one, else none.
std::optional<QString> postJson(const QString& host, const QByteArray& data, const QString& token,
                                int timeoutMs = teamNoteTimeoutMs);
// POSTs the screenshot file to <host>/api/shot/<name>, the name as one path segment. The answer is not read.
void postShot(const QString& host, const QString& name, const QString& file, const QString& token,
              int timeoutMs = teamShotTimeoutMs);
