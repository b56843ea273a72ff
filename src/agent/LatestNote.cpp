/*
 * Scans one folder, hidden files included, for the newest .json note by modification time.
 */
#include "agent/LatestNote.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

std::optional<QString> latestNoteFile(const QString& notesDir)
{
    const QDir dir(notesDir);
    if (!dir.exists())
        return std::nullopt;
    std::optional<QFileInfo> newest;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.suffix().toLower() != QStringLiteral("json") || info.fileName() == QStringLiteral("repro.json"))
            continue;
        // Strict greater-than keeps the first of equal times, and entries arrive in name order, so
        // a tie goes to the earlier name.
        if (!newest || info.lastModified() > newest->lastModified())
            newest = info;
    }
    if (!newest)
        return std::nullopt;
    return newest->filePath();
}
