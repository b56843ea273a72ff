#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

// The agent's folder: .quillfen in the user's home directory. It stays there when the program's home folder
// is moved elsewhere.
QString dotConfigDir();
QString configJsonPath();     // agent settings
QString projectsJsonPath();   // project bindings

// The file as a JSON object; empty when it is missing, unreadable, not JSON or not an object.
QJsonObject readJSONFile(const QString& path);
// Pretty-printed with sorted keys, replacing the file atomically after creating its folders. Failures are
// silent: the next read sees the old file.
void writeJSONFile(const QString& path, const QJsonObject& object);
// The text-valued entries of an object; empty for anything that is not an object.
QMap<QString, QString> stringMap(const QJsonValue& value);
