/*
 * Resolves where the program keeps its data and which dot-directory a project uses, preferring the
 * current Quillfen and .quillfen names over the legacy Brevok and .brevok ones. The home folder is
 * worked out once and cached until quillfenResetHomeCache.
 */
#include "core/Home.h"
#include "core/Env.h"
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {
std::optional<QString> homeCache;
}

QString quillfenHome()
{
    if (homeCache)
        return *homeCache;
    // A home from the environment wins and is cached as given, without checking that it exists.
    if (auto env = quillfenEnv(QStringLiteral("HOME"))) {
        homeCache = *env;
        return *env;
    }
    const QString user = QDir::homePath();
    const QString fresh = QDir(user).filePath(QStringLiteral("Quillfen"));
    const QString legacy = QDir(user).filePath(QStringLiteral("Brevok"));
    QString result = fresh;
    // The legacy folder is renamed only when the new folder is absent and the legacy one exists;
    // if the rename fails, the legacy path is used as it is.
    if (!QFileInfo::exists(fresh) && QFileInfo::exists(legacy)) {
        if (!QDir().rename(legacy, fresh))
            result = legacy;
    }
    homeCache = result;
    return result;
}

void quillfenResetHomeCache()
{
    homeCache.reset();
}

QString quillfenProjectName(const QString& projectPath)
{
    const QString current = QStringLiteral(".quillfen");
    if (projectPath.isEmpty())
        return current;
    const QDir dir(projectPath);
    // An existing .quillfen beats a legacy .brevok; when neither exists the current name is
    // returned, ready to be created.
    if (QFileInfo::exists(dir.filePath(current)))
        return current;
    if (QFileInfo::exists(dir.filePath(QStringLiteral(".brevok"))))
        return QStringLiteral(".brevok");
    return current;
}

QString quillfenProjectFile(const QString& projectPath, const QString& fileName)
{
    return QDir(QDir(projectPath).filePath(quillfenProjectName(projectPath))).filePath(fileName);
}
