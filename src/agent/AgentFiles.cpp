/*
 * Paths under the .quillfen folder in the home directory, plus thin JSON helpers over the core
 * JSON file functions: reads turn every failure into an empty object, and writes create the parent
 * folder before the atomic replace.
 */
#include "agent/AgentFiles.h"
#include "core/JsonFile.h"
#include <QDir>
#include <QFileInfo>

QString dotConfigDir()
{
    return QDir(QDir::homePath()).filePath(QStringLiteral(".quillfen"));
}

QString configJsonPath()
{
    return QDir(dotConfigDir()).filePath(QStringLiteral("config.json"));
}

QString projectsJsonPath()
{
    return QDir(dotConfigDir()).filePath(QStringLiteral("projects.json"));
}

QJsonObject readJSONFile(const QString& path)
{
    return readJsonObjectFile(path).value_or(QJsonObject());
}

void writeJSONFile(const QString& path, const QJsonObject& object)
{
    // Creates the folder first, so a first write into a missing .quillfen folder can still go
    // through.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeJsonFileAtomic(path, object);
}

QMap<QString, QString> stringMap(const QJsonValue& value)
{
    QMap<QString, QString> map;
    if (!value.isObject())
        return map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Non-text values are dropped: {"a":"x","b":2} gives only a → x.
        if (it.value().isString())
            map.insert(it.key(), it.value().toString());
    }
    return map;
}
