#pragma once
#include <QJsonObject>
#include <QString>
#include <functional>

// settings.json in the home folder. Nothing is cached: every read sees the file as it is now.
QString settingsPath();
// The whole object; empty when the file is missing, unreadable, not JSON or not an object.
QJsonObject readSettings();
// Read-modify-write: starts from an empty object when the file does not read as one, keeps every key the
// edit leaves alone, writes pretty JSON with sorted keys atomically, readable by the owner only (an older
// file may hold a team token). False when the file could not be written; most callers ignore it.
bool updateSettings(const std::function<void(QJsonObject&)>& edit);

// An on/off switch of the program: the environment value QUILLFEN_<envKey> (through quillfenEnv) decides when
// it is exactly "1" or "0"; otherwise the switch is on only when settings.json holds Boolean true under
// settingsKey.
bool settingSwitchOn(const QString& envKey, const QString& settingsKey);
