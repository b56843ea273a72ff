/*
 * Works out the team sharing choice from three sources, and reads the environment side of it.
 * assembleSyncChoice starts from defaults, lets settings.json override them, then the credential
 * store's token, then each set environment value. It then normalises the mode and splits the
 * server list into hosts. readSyncEnvironment takes the older TAVU_TEAM_URLS name only when
 * TEAM_URLS gives nothing.
 */
#include "app/SyncChoice.h"
#include "app/TeamNames.h"
#include "core/Env.h"
#include <cstdlib>

namespace {
QString trimSpacesAndTabs(const QString& text)
{
    // Only spaces and tabs are trimmed; other whitespace such as newlines stays.
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

SyncChoice assembleSyncChoice(const SyncSources& sources)
{
    QString mode = QStringLiteral("local"), share, servers, token, project = QStringLiteral("inbox");

    const QJsonObject& s = sources.settings;
    // An empty mode or project in the settings keeps the "local" or "inbox" default. Non-string
    // values are ignored by both helpers.
    auto nonEmptyText = [&s](const char* key, QString& into) {
        const QJsonValue v = s.value(QLatin1String(key));
        if (v.isString() && !v.toString().isEmpty())
            into = v.toString();
    };
    auto anyText = [&s](const char* key, QString& into) {
        const QJsonValue v = s.value(QLatin1String(key));
        if (v.isString())
            into = v.toString();
    };
    nonEmptyText("mode", mode);
    anyText("share_dir", share);
    anyText("server_url", servers);
    anyText("token", token);
    nonEmptyText("project", project);

    // A token in the store replaces the one from the settings, even when it is empty.
    if (sources.storeToken)
        token = *sources.storeToken;

    const SyncEnvironment& e = sources.env;
    // Each environment value that is set replaces whatever the settings and the store gave.
    mode = e.mode.value_or(mode);
    share = e.share.value_or(share);
    servers = e.teamUrls.value_or(servers);
    token = e.token.value_or(token);
    project = e.project.value_or(project);

    SyncChoice c;
    // An explicit "local" is upgraded: a share folder makes it "folder", otherwise servers make it
    // "server". Any unknown mode falls to "local", even when a share is set.
    if (mode == QLatin1String("folder") || mode == QLatin1String("server"))
        c.mode = mode;
    else if (mode == QLatin1String("local"))
        c.mode = !share.isEmpty() ? QStringLiteral("folder")
                 : !servers.isEmpty() ? QStringLiteral("server")
                                      : QStringLiteral("local");
    else
        c.mode = QStringLiteral("local");
    c.share = share;
    // For example, " a , ,b\t" gives the hosts "a" and "b": empty pieces are skipped, and pieces
    // that are blank after trimming are dropped.
    for (const QString& piece : servers.split(u',', Qt::SkipEmptyParts)) {
        const QString host = trimSpacesAndTabs(piece);
        if (!host.isEmpty())
            c.hosts << host;
    }
    c.token = token;
    c.project = cleanProjectName(project);
    return c;
}

SyncEnvironment readSyncEnvironment()
{
    SyncEnvironment e;
    e.mode = quillfenEnv(QStringLiteral("MODE"));
    e.share = quillfenEnv(QStringLiteral("SHARE_DIR"));
    e.teamUrls = quillfenEnv(QStringLiteral("TEAM_URLS"));
    if (!e.teamUrls) {
        const char* tavu = std::getenv("TAVU_TEAM_URLS");
        if (tavu && *tavu)
            e.teamUrls = QString::fromUtf8(tavu);
    }
    e.token = quillfenEnv(QStringLiteral("TEAM_TOKEN"));
    e.project = quillfenEnv(QStringLiteral("PROJECT_NAME"));
    return e;
}
