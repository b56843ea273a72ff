/*
 * Provides a per-user private temporary folder, checking after creation that it is a real
 * directory owned by this user with mode 0700, and removes stale files by name.
 */
#include "core/PrivateTemp.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString quillfenPrivateTempDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString base = runtime.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(runtime);
    const QString dir = QDir(base).filePath(QStringLiteral("quillfen-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(dir);
    // EEXIST is accepted because the folder may be left from an earlier run; the lstat below then
    // checks what actually stands there.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    // Someone else's folder, or a link planted in its place, is not ours to use.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    // A folder of ours with a wider mode is narrowed rather than refused.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return QString();
    return dir;
}

bool removeStaleTempFile(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    // A missing file counts as removed; unlink removes a link itself, never its target.
    if (::unlink(p.constData()) == 0 || errno == ENOENT)
        return true;
    return false;
}
