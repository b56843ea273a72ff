#pragma once
#include "app/MenuModel.h"
#include "app/PinStatusPost.h"
#include "app/SyncChoice.h"
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Time limits of the uploads to a team server.
struct TeamTimeouts {
    int noteMs = 6000;    // per host, for the note
    int shotMs = 20000;   // for the screenshot
    int pinStatusMs = pinStatusTimeoutMs;   // for a pin's status
};

// One sharing run: to the shared folder, or the note to the first server that takes it and the screenshot to
// the same one. Blocks the calling thread while a request is in flight; failures are dropped.
void shareWithTeam(const SyncChoice& choice, const QJsonObject& json, const QByteArray& jsonData,
                   const QString& noteFile, const std::optional<QString>& shotFile, const TeamTimeouts& timeouts);

// Team sharing as the controller sees it: the team row of the menu, the join dialog, the note's project and
// the background run after every written note. Owned by the controller (a child object), main thread.
class TeamSync : public QObject {
public:
    explicit TeamSync(QObject* parent = nullptr);

    TeamTimeouts timeouts;
    // Rebuilds the status menu after a join or a leave.
    std::function<void()> menuChanged = [] {};

    TeamMenuState teamMenuState() const;
    QString syncProject() const;
    void openJoinTeamDialog();
    // Takes the choice (and, for a server, the token) now and shares in the background; returns at once.
    void reportToTeam(const QJsonObject& json, const QByteArray& jsonData, const QString& noteFile,
                      const std::optional<QString>& shotFile);
    // With sharing by team server: posts a pin's new status to the first server in the background; returns at
    // once. Any other choice posts nothing.
    void reportPinStatus(const QString& noteId, const QString& pinId, const QString& status);
    // Runs started and not yet ended.
    int runsInFlight() const { return *running_; }

private:
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};
