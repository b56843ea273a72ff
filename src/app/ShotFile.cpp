#include "app/ShotFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <memory>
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

// The image as a complete PNG in a hidden temporary file of the folder, closed and ready to be published
// under its real name; none on any failure.
std::unique_ptr<QTemporaryFile> writePart(const QImage& image, const QString& folder, const QString& stem,
                                          PngOptions options)
{
    if (image.isNull() || !QDir(folder).exists())
        return nullptr;
    auto part = std::make_unique<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".%1-XXXXXX.part").arg(stem)));
    if (!part->open())
        return nullptr;
    // The temporary file is already private (0600), and so stays the screenshot: it holds what was on the screen.
    if (!writePng(image, *part, options) || !part->flush())
        return nullptr;
    part->close();
    return part;
}
} // namespace

std::optional<QString> writeShotFile(const QImage& image, const QString& folder, const QString& stem,
                                     PngOptions options)
{
    const std::unique_ptr<QTemporaryFile> part = writePart(image, folder, stem, options);
    if (!part)
        return std::nullopt;
    const QDir dir(folder);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const QString name = dir.filePath(n == 1 ? stem + QStringLiteral(".png")
                                                 : QStringLiteral("%1-%2.png").arg(stem).arg(n));
        const int r = publishNoReplace(part->fileName(), name);
        if (r == 1)
            return name;
        if (r < 0)
            return std::nullopt;
    }
    return std::nullopt;
}

bool replaceShotFile(const QImage& image, const QString& path, PngOptions options)
{
    const QFileInfo target(path);
    const std::unique_ptr<QTemporaryFile> part =
        writePart(image, target.absolutePath(), target.completeBaseName(), options);
    if (!part)
        return false;
    if (::rename(QFile::encodeName(part->fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    part->setAutoRemove(false);   // the file now lives under its real name
    return true;
}
