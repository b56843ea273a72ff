/*
 * Reads one of the program's JSON files, and moves a file that does not parse as an object aside
 * under a time-stamped name, logging the move.
 */
#include "core/OwnJsonFile.h"
#include "core/JsonFile.h"
#include "core/Log.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {
QString asideName(const QString& path)
{
    // The stem is the path plus ".corrupt-" and the UTC time to the second; a taken name gets
    // "-2", then "-3" and so on up to "-99", after which that last name is used even if it exists.
    const QString stem = path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    for (int n = 2; QFileInfo::exists(name) && n < 100; ++n)
        name = stem + QStringLiteral("-%1").arg(n);
    return name;
}
} // namespace

std::optional<QJsonObject> readOwnJsonFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened, because it is missing or unreadable, is left where it is.
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<QJsonObject> obj = parseJsonObject(f.readAll());
    f.close();
    if (obj)
        return obj;
    const QString aside = asideName(path);
    // Another reader may have moved it a moment ago; only the one that moves it says so.
    if (QFile::rename(path, aside))
        quillfenLog(QStringLiteral("quillfen: %1 is not a JSON object; kept as %2 and read as empty")
                        .arg(logSafe(path), logSafe(QFileInfo(aside).fileName())));
    return std::nullopt;
}
