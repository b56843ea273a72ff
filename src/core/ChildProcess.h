#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// A child program run to its end with arguments as a list, standard input from /dev/null and both pipes
// drained, killed when it outlives its time limit. Callable from any thread; blocks the caller.
struct ChildResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
};

struct ChildOptions {
    QString workingDirectory;
    std::optional<QProcessEnvironment> environment;   // none = inherit
    int timeoutMs = 30000;
    bool mergeStderr = false;
};

ChildResult runChild(const QString& program, const QStringList& arguments, const ChildOptions& options = {});
// The first executable among candidates (absolute paths, or names looked up on PATH).
std::optional<QString> findExecutable(const QStringList& candidates);
