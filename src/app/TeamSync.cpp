/*
 * Shares written notes with the team. shareWithTeam performs one run: in folder mode it publishes
 * to the shared folder, and in server mode it tries the hosts in order. TeamSync is the
 * main-thread side. It reads the choice, leaves early for a mode with nothing to do, and starts a
 * thread-pool task with copies of its inputs. A shared atomic counter tracks tasks started and not
 * yet ended.
 */
#include "app/TeamSync.h"
#include "app/JoinTeamDialog.h"
#include "app/TeamFolder.h"
#include "app/TeamSettings.h"
#include "app/TeamUpload.h"
#include <QThreadPool>

void shareWithTeam(const SyncChoice& choice, const QJsonObject& json, const QByteArray& jsonData,
                   const QString& noteFile, const std::optional<QString>& shotFile, const TeamTimeouts& timeouts)
{
    // Folder mode with an empty share writes nothing.
    if (choice.mode == QLatin1String("folder") && !choice.share.isEmpty())
        publishFolder(choice, json, jsonData, noteFile, shotFile);
    if (choice.mode != QLatin1String("server"))
        return;
    // A host that fails or gives no shot_name is skipped. The first one that accepts the note also
    // gets the screenshot, and the run then ends whatever the screenshot upload does.
    for (const QString& host : choice.hosts) {
        const std::optional<QString> shotName = postJson(host, jsonData, choice.token, timeouts.noteMs);
        if (!shotName)
            continue;
        if (shotFile)
            postShot(host, *shotName, *shotFile, choice.token, timeouts.shotMs);
        return;
    }
}

TeamSync::TeamSync(QObject* parent) : QObject(parent) {}

TeamMenuState TeamSync::teamMenuState() const
{
    // Skip keeps the menu from waiting on the credential store.
    const SyncChoice choice = syncChoice(TeamTokenRead::Skip);
    return {choice.mode, !choice.hosts.isEmpty(), choice.project, savedTeamMember()};
}

QString TeamSync::syncProject() const
{
    return syncChoice(TeamTokenRead::Skip).project;
}

void TeamSync::openJoinTeamDialog()
{
    runJoinTeamDialog(menuChanged);
}

void TeamSync::reportToTeam(const QJsonObject& json, const QByteArray& jsonData, const QString& noteFile,
                            const std::optional<QString>& shotFile)
{
    const SyncChoice choice = syncChoice(TeamTokenRead::FromStore);
    // Every mode other than "local" starts a run; shareWithTeam does nothing for modes that are
    // neither "folder" nor "server".
    if (choice.mode == QLatin1String("local"))
        return;
    // Raised before the task is queued, so runsInFlight also counts runs that have not started
    // yet.
    ++*running_;
    // The run gets copies of everything and touches nothing of ours, so it may outlive this object.
    QThreadPool::globalInstance()->start([choice, json, jsonData, noteFile, shotFile, timeouts = timeouts,
                                          running = running_] {
        shareWithTeam(choice, json, jsonData, noteFile, shotFile, timeouts);
        --*running;
    });
}

void TeamSync::reportPinStatus(const QString& noteId, const QString& pinId, const QString& status)
{
    const SyncChoice choice = syncChoice(TeamTokenRead::FromStore);
    // Only the first host is ever used for a status; the others serve as no fallback here.
    if (choice.mode != QLatin1String("server") || choice.hosts.isEmpty())
        return;
    ++*running_;
    QThreadPool::globalInstance()->start([choice, noteId, pinId, status, timeoutMs = timeouts.pinStatusMs,
                                          running = running_] {
        postPinStatus(choice.hosts.first(), choice.token, choice.project, noteId, pinId, status, timeoutMs);
        --*running;
    });
}
