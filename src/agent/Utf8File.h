#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Bytes as UTF-8 text; none when they are not valid UTF-8.
// A leading byte-order mark is kept as a character, so the text is the bytes unchanged.
std::optional<QString> decodeUtf8Strict(const QByteArray& bytes);
// A whole file as UTF-8 text; none when it is missing, unreadable or not valid UTF-8.
std::optional<QString> readUtf8File(const QString& path);
