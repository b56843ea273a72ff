#include "core/Settings.h"
#include "core/Home.h"
#include "core/JsonFile.h"
#include <QDir>

QString settingsPath()
{
    return QDir(quillfenHome()).filePath(QStringLiteral("settings.json"));
}

QJsonObject readSettings()
{
    return readJsonObjectFile(settingsPath()).value_or(QJsonObject());
}

void updateSettings(const std::function<void(QJsonObject&)>& edit)
{
    QDir().mkpath(quillfenHome());
    QJsonObject obj = readSettings();
    edit(obj);
    writeJsonFileAtomic(settingsPath(), obj);
}
