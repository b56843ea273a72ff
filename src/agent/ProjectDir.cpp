#include "agent/ProjectDir.h"
#include "agent/Utf8File.h"
#include "core/Env.h"
#include "core/Home.h"
#include <QDir>

std::optional<QString> projectDir()
{
    // The variable is used as written, spaces and all: whoever set it meant it.
    if (auto env = quillfenEnv(QStringLiteral("PROJECT")))
        return *env;
    const auto text = readUtf8File(QDir(quillfenHome()).filePath(QStringLiteral("project.txt")));
    if (!text)
        return std::nullopt;
    const QString path = text->trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
