/*
 * Creates folders and narrows permissions so that only the owner can use them.
 */
#include "core/PrivateFolder.h"
#include <QDir>
#include <QFile>

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    // The permissions are set even when mkpath found the folder already there, narrowing an older,
    // wider mode.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makePrivateFile(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
