#include "app/ShotFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <unistd.h>

namespace {
constexpr int kMaxSuffix = 1000;

// Publishes the finished temporary file under name without replacing anything already there.
// 1 = done, 0 = name taken, -1 = failed.
int publishNoReplace(const QString& from, const QString& name)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(name);
    if (::link(src.constData(), dst.constData()) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // A file system without hard links: a plain rename after the check.
    if (QFile::exists(name))
        return 0;
    return ::rename(src.constData(), dst.constData()) == 0 ? 1 : -1;
}
} // namespace

std::optional<QString> writeShotFile(const QImage& image, const QString& folder, const QString& stem,
                                     PngOptions options)
{
    if (image.isNull() || !QDir(folder).exists())
        return std::nullopt;
    QTemporaryFile part(QDir(folder).filePath(QStringLiteral(".%1-XXXXXX.part").arg(stem)));
    if (!part.open())
        return std::nullopt;
    // A temporary file is private; the screenshot is an ordinary file like the note next to it.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!writePng(image, part, options) || !part.flush())
        return std::nullopt;
    part.close();
    const QDir dir(folder);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = dir.filePath(n == 1 ? stem + QStringLiteral(".png")
                                                 : QStringLiteral("%1-%2.png").arg(stem).arg(n));
        const int r = publishNoReplace(part.fileName(), name);
        if (r == 1)
            return name;
        if (r < 0)
            return std::nullopt;
    }
    return std::nullopt;
}
