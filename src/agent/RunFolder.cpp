/*
 * Builds, as plain strings, the paths of a session's run folder under the config folder, its
 * status file and each numbered round folder; nothing on disk is created or checked.
 */
#include "agent/RunFolder.h"
#include "agent/AgentFiles.h"
#include <QFileInfo>

QString sessionIdForNote(const QString& noteFile)
{
    return QFileInfo(noteFile).completeBaseName();
}

QString runFolder(const QString& session)
{
    return dotConfigDir() + QStringLiteral("/runs/") + session;
}

QString runStatusPath(const QString& session)
{
    return runFolder(session) + QStringLiteral("/status.json");
}

QString roundPath(const QString& session, qint64 round)
{
    return runFolder(session) + QStringLiteral("/round-") + QString::number(round);
}

QString runFolderForDisplay(const QString& session)
{
    return QStringLiteral("~/.quillfen/runs/") + session;
}
