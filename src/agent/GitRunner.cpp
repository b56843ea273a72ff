/*
 * Runs git as a child process with a time limit, only in an existing folder and with terminal
 * prompts off; gitOutput is gitBytes followed by strict UTF-8 decoding.
 */
#include "agent/GitRunner.h"
#include "agent/Utf8File.h"
#include "core/ChildProcess.h"
#include <QFileInfo>

std::optional<QString> gitExecutable()
{
    return findExecutable({QStringLiteral("/usr/bin/git"), QStringLiteral("git")});
}

std::optional<QByteArray> gitBytes(const QStringList& arguments, const QString& dir, int timeLimitMs)
{
    const auto git = gitExecutable();
    if (!git)
        return std::nullopt;
    // An empty folder would let git run in our own working folder instead.
    if (!QFileInfo(dir).isDir())
        return std::nullopt;
    ChildOptions options;
    options.workingDirectory = dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With GIT_TERMINAL_PROMPT set to 0, git fails instead of waiting for credentials that no one
    // can type.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    options.environment = env;
    options.timeoutMs = timeLimitMs;
    const ChildResult result = runChild(*git, arguments, options);
    // Any unsuccessful run yields none, and whatever partial output it wrote is dropped.
    if (!result.ok())
        return std::nullopt;
    return result.out;
}

std::optional<QString> gitOutput(const QStringList& arguments, const QString& dir, int timeLimitMs)
{
    const auto out = gitBytes(arguments, dir, timeLimitMs);
    if (!out)
        return std::nullopt;
    return decodeUtf8Strict(*out);
}
