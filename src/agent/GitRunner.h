#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// How long a git command may run before it is killed; a hung git would otherwise freeze the main thread.
inline constexpr int gitTimeLimitMs = 20000;

// git with these arguments (as a list, no shell) in dir: its whole standard output when it exits with 0 and
// writes valid UTF-8; none when it can not start, fails, outlives the limit or writes anything else.
// Standard input is /dev/null and git never asks for credentials on a terminal.
std::optional<QString> gitOutput(const QStringList& arguments, const QString& dir, int timeLimitMs = gitTimeLimitMs);

// The same run, with git's raw standard output: none only when git could not run or failed, so an empty
// listing and a failed one stay apart whatever bytes the file names hold.
std::optional<QByteArray> gitBytes(const QStringList& arguments, const QString& dir, int timeLimitMs = gitTimeLimitMs);

// The git program: /usr/bin/git, else the first git on PATH.
std::optional<QString> gitExecutable();
