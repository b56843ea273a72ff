/*
 * Reads and changes the team part of the settings. syncChoice builds the current SyncChoice from
 * settings.json and the environment. Only when asked, and only in server mode, it adds the token
 * from the credential store. saveTeamSettings joins a team by storing the token before it writes
 * the settings, and leaves one by removing the token and blanking the server fields.
 */
#include "app/TeamSettings.h"
#include "app/TeamToken.h"
#include "core/Settings.h"

SyncChoice syncChoice(TeamTokenRead token)
{
    SyncSources sources;
    sources.settings = readSettings();
    sources.env = readSyncEnvironment();
    // First assembled without the store, only to learn the mode.
    SyncChoice choice = assembleSyncChoice(sources);
    // The environment's token wins over the store's anyway; only a server needs one.
    if (token == TeamTokenRead::FromStore && choice.mode == QLatin1String("server") && !sources.env.token) {
        // The choice is assembled again with the stored token added to the sources.
        sources.storeToken = storedTeamToken();
        choice = assembleSyncChoice(sources);
    }
    return choice;
}

QString savedTeamMember()
{
    const QJsonValue v = readSettings().value(QStringLiteral("team_member"));
    // A missing or non-text value gives an empty name.
    return v.isString() ? v.toString().trimmed() : QString();
}

TeamSaveResult saveTeamSettings(const std::optional<TeamInvitePayload>& payload)
{
    if (payload) {
        // Without its token the joined server would turn every upload away: keep the old connection instead.
        if (storeTeamToken(payload->token) != CredentialStore::Status::Ok)
            return TeamSaveResult::StoreFailed;
        // This runs only after the token was stored, so a refused store leaves settings.json
        // untouched.
        const bool written = updateSettings([&p = *payload](QJsonObject& s) {
            s.insert(QStringLiteral("mode"), QStringLiteral("server"));
            s.insert(QStringLiteral("server_url"), p.url);
            // The token field in the file is blanked; the token is kept in the credential store
            // only.
            s.insert(QStringLiteral("token"), QString());
            s.insert(QStringLiteral("project"), p.project);
            s.insert(QStringLiteral("team_member"), p.name);
            s.insert(QStringLiteral("team_role"), p.role);
        });
        return written ? TeamSaveResult::Saved : TeamSaveResult::FileFailed;
    }
    // Removal is attempted first, but its result counts only after the file is written: a failed
    // write reports FileFailed in any case, and a status other than Error counts as Saved.
    const CredentialStore::Status removed = removeTeamToken();
    const bool written = updateSettings([](QJsonObject& s) {
        s.insert(QStringLiteral("mode"), QStringLiteral("local"));
        // These keys are set to empty text rather than removed; the project is left as it is.
        for (const char* key : {"server_url", "token", "team_member", "team_role"})
            s.insert(QLatin1String(key), QString());
    });
    if (!written)
        return TeamSaveResult::FileFailed;
    return removed == CredentialStore::Status::Error ? TeamSaveResult::StoreFailed : TeamSaveResult::Saved;
}
