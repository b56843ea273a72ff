#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// The bytes parsed as a JSON object; none when not JSON or not an object.
std::optional<QJsonObject> parseJsonObject(const QByteArray& bytes);
// The file parsed as a JSON object; none when missing, unreadable, not JSON or not an object.
std::optional<QJsonObject> readJsonObjectFile(const QString& path);
// Pretty-printed with sorted keys (QJsonObject keeps its keys sorted).
QByteArray prettyJson(const QJsonObject& obj);
// Written to a temporary file that then replaces the target. False on any failure.
bool writeJsonFileAtomic(const QString& path, const QJsonObject& obj, bool privateFile = false);
// error, when given, receives why a write failed.
bool writeFileAtomic(const QString& path, const QByteArray& bytes, bool privateFile = false, QString* error = nullptr);
