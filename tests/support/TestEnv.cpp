/*
 * Implements ScopedEnv, which records each variable's earlier value before changing it and
 * restores them all in its destructor. Also holds helpers that find the test root and read and
 * write test files.
 */
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

ScopedEnv::~ScopedEnv()
{
    // Restoring newest first undoes repeated changes: FOO unset, set to a, then set to b saves
    // (FOO, none) and (FOO, a), and the reverse pass sets a and then unsets, leaving FOO unset as
    // before.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.constData(), it->second->constData(), 1);
        else
            ::unsetenv(it->first.constData());
    }
}

void ScopedEnv::remember(const char* name)
{
    const char* old = std::getenv(name);
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    saved_.emplace_back(QByteArray(name), old ? std::optional<QByteArray>(QByteArray(old)) : std::nullopt);
}

void ScopedEnv::set(const char* name, const QString& value)
{
    remember(name);
    ::setenv(name, value.toUtf8().constData(), 1);
}

void ScopedEnv::unset(const char* name)
{
    remember(name);
    ::unsetenv(name);
}

QString testRoot()
{
    return QString::fromLocal8Bit(qgetenv("QUILLFEN_TEST_ROOT"));
}

QString writeTestFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readTestFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
