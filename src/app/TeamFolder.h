#pragma once
#include "app/SyncChoice.h"
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Copies the note, the screenshot and one file per pin below <share>/projects/<project>/.
void publishFolder(const SyncChoice& choice, const QJsonObject& json, const QByteArray& jsonData,
                   const QString& noteFile, const std::optional<QString>& shotFile);
// Creates the folders and replaces the file through a temporary file of its own; false on failure.
bool atomicWrite(const QByteArray& bytes, const QString& path);
