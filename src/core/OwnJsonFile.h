#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// One of the program's own settings files read as a JSON object; none when it is missing or unusable. A file
// that is there but is not a JSON object is not taken as empty without a word: it is logged once, naming the
// file, and moved aside to "<name>.corrupt-<UTC time>", so that the next save cannot overwrite it.
std::optional<QJsonObject> readOwnJsonFile(const QString& path);
