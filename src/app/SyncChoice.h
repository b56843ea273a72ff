#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The team sharing choice in force.
struct SyncChoice {
    QString mode = QStringLiteral("local");   // "local", "folder" or "server"
    QString share;                            // shared folder, possibly empty
    QStringList hosts;                        // team server base addresses, trimmed, none empty
    QString token;                            // bearer token, possibly empty
    QString project = QStringLiteral("inbox");   // never empty; one folder name
    bool operator==(const SyncChoice&) const = default;
};

// The program's environment values for team sharing; each is none when unset or empty.
struct SyncEnvironment {
    std::optional<QString> mode, share, teamUrls, token, project;
};

// Everything the choice is made of, in rising precedence: settings.json, the credential store, the environment.
struct SyncSources {
    QJsonObject settings;
    std::optional<QString> storeToken;   // the team token in the credential store; none when it holds none
    SyncEnvironment env;
};

SyncChoice assembleSyncChoice(const SyncSources& sources);
// MODE, SHARE_DIR, TEAM_URLS (else TAVU_TEAM_URLS), TEAM_TOKEN, PROJECT_NAME.
SyncEnvironment readSyncEnvironment();
