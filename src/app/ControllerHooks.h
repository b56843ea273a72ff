#pragma once
#include "agent/CompanionCommand.h"
#include "bridge/TrackPosition.h"
#include "bridge/WatchEntry.h"
#include "app/MenuModel.h"
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Where the controller reaches the bridge server and the agent hand-off. Each default does what the program
// does while that part is absent; the launch wiring (ControllerWiring.cpp) replaces them with the real calls,
// and tests replace them with recorders.
struct ControllerHooks {
    // Bridge server
    std::function<void()> bridgeStart = [] {};
    std::function<void(std::function<void(const QList<TrackPosition>&)>)> bridgeSetOnTrack = [](auto) {};
    std::function<void(double seconds)> bridgeDrain = [](double) {};
    std::function<void(const QList<WatchEntry>&)> bridgeSetWatch = [](const QList<WatchEntry>&) {};
    // resolve(xPx, yPx, scale, gx, gy, windowFrame, cgX, cgY, completion): completion runs once, on any thread
    std::function<void(int, int, double, int, int, std::optional<QList<int>>, int, int,
                       std::function<void(std::optional<QJsonObject>)>)>
        bridgeResolve = [](int, int, double, int, int, std::optional<QList<int>>, int, int,
                           std::function<void(std::optional<QJsonObject>)> done) { done(std::nullopt); };
    int bridgePort = 8763;

    // Internal bridge child process
    std::function<void()> startInternalBridge;   // unset: relay off, logged as missing
    std::function<void()> stopInternalBridge = [] {};
    // Whether the internal bridge child process is running (or about to be restarted).
    std::function<bool()> internalBridgeRunning = [] { return false; };
    // The companion tool for autofix and revert; none when it cannot be found.
    std::function<std::optional<CompanionCommand>()> handoffCommand = [] { return std::optional<CompanionCommand>(); };

    // Hand-off and autofix
    // A pin's new status for the team server when sharing goes through one; returns at once.
    std::function<void(const QString& noteId, const QString& pinId, const QString& status)> postPinStatus =
        [](const QString&, const QString&, const QString&) {};
    // The agent engine named by the agent settings ("claude" when they name none).
    std::function<QString()> agentEngine = [] { return QStringLiteral("claude"); };
    std::function<QString()> handoffRules = [] { return QString(); };
    std::function<void(const QByteArray& noteBytes)> copyPrompt = [](const QByteArray&) {};
    std::function<bool()> autoModeOn = [] { return false; };
    std::function<void()> recordHandoffBaseline = [] {};
    std::function<void(const QJsonObject& json, const QString& noteFile, const QByteArray& data)> startAutoFixAfterSend =
        [](const QJsonObject&, const QString&, const QByteArray&) {};

    // The one way to tell the user something outside a window (a desktop notification).
    std::function<void(const QString& title, const QString& body)> notifyUser = [](const QString&, const QString&) {};

    // Status menu rows whose actions live with the agent and team parts
    std::function<void()> checkScope = [] {};
    std::function<void()> recaptureLast = [] {};
    std::function<void()> exportIssue = [] {};
    std::function<void()> autofixRevertRound = [] {};
    std::function<void()> toggleAutoMode = [] {};
    std::function<void()> toggleEngine = [] {};
    std::function<void()> openJoinTeamDialog = [] {};
    // The sharing choice and saved member name, as the team row shows them.
    std::function<TeamMenuState()> teamMenuState = [] { return TeamMenuState{}; };

    // Redaction and team sharing
    // The project of the sharing choice in force (the note's "project").
    std::function<QString()> syncProject = [] { return QStringLiteral("inbox"); };
    std::function<bool()> redactEnabled = [] { return false; };
    // Redacts the open session; true when redaction covered everything the note and screenshot hold.
    std::function<bool()> redactSession = [] { return false; };
    // Called on the main thread once the note is written: takes the sharing choice there and uploads in the
    // background.
    std::function<void(const QJsonObject& note, const QByteArray& bytes, const QString& noteFile,
                       const std::optional<QString>& shotFile)>
        publishToTeam = [](const QJsonObject&, const QByteArray&, const QString&, const std::optional<QString>&) {};
};
