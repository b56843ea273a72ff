/*
 * Reads and edits settings.json in the home folder and resolves on/off switches, with the
 * environment deciding before the file.
 */
#include "core/Settings.h"
#include "core/Env.h"
#include "core/OwnJsonFile.h"
#include "core/Home.h"
#include "core/JsonFile.h"
#include <QDir>

QString settingsPath()
{
    return QDir(quillfenHome()).filePath(QStringLiteral("settings.json"));
}

QJsonObject readSettings()
{
    return readOwnJsonFile(settingsPath()).value_or(QJsonObject());
}

bool updateSettings(const std::function<void(QJsonObject&)>& edit)
{
    // The home folder is created first because the file cannot be written without it.
    QDir().mkpath(quillfenHome());
    QJsonObject obj = readSettings();
    edit(obj);
    return writeJsonFileAtomic(settingsPath(), obj, true);
}

bool settingSwitchOn(const QString& envKey, const QString& settingsKey)
{
    const std::optional<QString> forced = quillfenEnv(envKey);
    // Any other environment value, such as "true" or "yes", is ignored and the file decides.
    if (forced == QLatin1String("1"))
        return true;
    if (forced == QLatin1String("0"))
        return false;
    const QJsonValue stored = readSettings().value(settingsKey);
    return stored.isBool() && stored.toBool();
}
