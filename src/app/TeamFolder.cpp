/*
 * Publishes one note to a shared folder under <share>/projects/<cleaned project>/: the note JSON
 * goes to notes/, the screenshot is copied into shots/, and each pin object goes to pins/ as its
 * own JSON file. Every file goes through atomicWrite, which first creates the missing parent
 * folders. The result of each write is ignored, so one failed file does not stop the others.
 */
#include "app/TeamFolder.h"
#include "app/TeamNames.h"
#include "core/JsonFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

bool atomicWrite(const QByteArray& bytes, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileAtomic(path, bytes);
}

void publishFolder(const SyncChoice& choice, const QJsonObject& json, const QByteArray& jsonData,
                   const QString& noteFile, const std::optional<QString>& shotFile)
{
    // The note's file name without its last suffix, e.g. "/tmp/n1.v2.json" gives "n1.v2"; it names
    // the note and prefixes every pin file.
    const QString noteId = QFileInfo(noteFile).completeBaseName();
    const QDir base(QDir(choice.share).filePath(QStringLiteral("projects/") + cleanProjectName(choice.project)));

    atomicWrite(jsonData, base.filePath(QStringLiteral("notes/") + noteId + QStringLiteral(".json")));

    const QString shotName = shotFile ? QFileInfo(*shotFile).fileName() : QString();
    if (shotFile && !shotName.isEmpty()) {
        QFile shot(*shotFile);
        if (shot.open(QIODevice::ReadOnly))
            atomicWrite(shot.readAll(), base.filePath(QStringLiteral("shots/") + shotName));
    }

    const QJsonArray pins = json.value(QStringLiteral("pins")).toArray();
    for (const QJsonValue& value : pins) {
        if (!value.isObject())
            continue;
        QJsonObject pin = value.toObject();
        pin.insert(QStringLiteral("note_id"), noteId);
        pin.insert(QStringLiteral("project"), choice.project);
        // A note without a screenshot stores an empty text here.
        pin.insert(QStringLiteral("screenshot"), shotName);
        // The pin file name is "<noteId>--<pinId>.json"; an id of 3 gives "3", and an id "a/b"
        // gives "a-b", so it stays inside pins/.
        const QString pinId = safeNameChars(pinIdText(pin.value(QStringLiteral("id"))));
        atomicWrite(prettyJson(pin),
                    base.filePath(QStringLiteral("pins/") + noteId + QStringLiteral("--") + pinId + QStringLiteral(".json")));
    }
}
