/*
 * Replaces the controller's default hooks with working implementations, then runs the autofix and
 * verification wiring. Objects that need a lifetime are either parented to the controller or held
 * in shared_ptrs captured by the hooks that use them. Most hooks read settings afresh on each call
 * rather than caching them.
 */
#include "app/ControllerWiring.h"
#include "agent/AutoConfig.h"
#include "agent/CompanionDiscovery.h"
#include "agent/HandoffBaseline.h"
#include "agent/HandoffPrompt.h"
#include "agent/InternalBridge.h"
#include "agent/IssueExport.h"
#include "agent/ProjectDir.h"
#include "agent/ProjectFolderDialog.h"
#include "agent/ScopeCheck.h"
#include "app/AlertSeam.h"
#include "app/AutofixWiring.h"
#include "app/Redactor.h"
#include "app/TavuController.h"
#include "app/TeamSync.h"
#include "app/VerifyWiring.h"
#include "bridge/BridgeServer.h"
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {
void notifyUser(const QString& title, const QString& body)
{
    // With no notifier on the platform, the notice is dropped silently.
    if (Notifier* n = Platform::instance().notifier.get())
        n->notify(title, body);
}
void wireTeam(TavuController& c)
{
    // TeamSync is parented to the controller and reached only through these hooks; its menu
    // changes rebuild the status bar menu.
    auto* team = new TeamSync(&c);
    team->menuChanged = [&c] { c.rebuildStatusBarMenu(); };
    ControllerHooks& h = c.hooks;
    h.teamMenuState = [team] { return team->teamMenuState(); };
    h.syncProject = [team] { return team->syncProject(); };
    h.openJoinTeamDialog = [team] { team->openJoinTeamDialog(); };
    h.postPinStatus = [team](const QString& noteId, const QString& pinId, const QString& status) {
        team->reportPinStatus(noteId, pinId, status);
    };
    h.publishToTeam = [team](const QJsonObject& note, const QByteArray& bytes, const QString& noteFile,
                             const std::optional<QString>& shotFile) { team->reportToTeam(note, bytes, noteFile, shotFile); };
}
} // namespace

void wireController(TavuController& c)
{
    ControllerHooks& h = c.hooks;
    wireTeam(c);
    h.handoffRules = [] { return handoffRules(); };
    h.copyPrompt = [](const QByteArray& bytes) { copyPrompt(bytes); };
    h.autoModeOn = [] { return loadAutoConfig().autoMode; };
    h.agentEngine = [] { return loadAutoConfig().engine; };
    h.toggleAutoMode = [] { toggleAutoMode(); };
    h.toggleEngine = [] { toggleEngine(); };
    h.redactEnabled = [] { return Redactor::redactEnabled(); };
    // Redaction works on the canvas's marks when a canvas is open, and on an empty list otherwise.
    h.redactSession = [&c] {
        AnnotationView* view = c.canvas();
        QList<ActionItem> noMarks;
        return Redactor::redactSession(c, view ? view->items : noMarks);
    };
    h.notifyUser = notifyUser;
    h.recordHandoffBaseline = [] {
        // Nothing is recorded when no project directory is known.
        if (const auto project = projectDir())
            recordHandoffBaseline(*project);
    };
    // Held by a shared_ptr inside the hook, so it lives as long as the hook does.
    auto scope = std::make_shared<ScopeCheck>();
    scope->projectDir = [] { return projectDir(); };
    scope->ask = [](const QString& message, const QString& informative, const QStringList& buttons) {
        return showAlert({message, informative, buttons});
    };
    h.checkScope = [scope] { scope->checkScope(); };
    auto* exporter = new IssueExport(&c);
    // The export builds its note from the open canvas; without a canvas there is no note.
    exporter->openNote = [&c]() -> std::optional<QJsonObject> {
        if (AnnotationView* view = c.canvas())
            return c.buildJSON(view->items);
        return std::nullopt;
    };
    exporter->notesDir = [&c] { return QDir(c.outputRoot).filePath(QStringLiteral("notes")); };
    exporter->setClipboard = [](const QString& text) { copyPlainText(text); };
    exporter->alert = [](const QString& message, const QString& informative) {
        showAlert({message, informative, {quillfenText(QStringLiteral("dlg.ok"))}});
    };
    h.exportIssue = [exporter] { exporter->exportIssue(); };

    BridgeServer& bridge = BridgeServer::shared();
    h.bridgeStart = [&c, &bridge] {
        bridge.start();
        // The port the server actually bound replaces the default bridgePort; a zero port leaves
        // the default in place.
        if (const quint16 port = bridge.port())
            c.hooks.bridgePort = port;
    };
    h.bridgeSetOnTrack = [&bridge](std::function<void(const QList<TrackPosition>&)> callback) {
        bridge.onTrack = std::move(callback);
    };
    // One discovery object serves both the hand-off command and the internal bridge's script
    // lookup.
    auto discovery = std::make_shared<CompanionDiscovery>(companionPlaces());
    h.handoffCommand = [discovery] { return discovery->handoffCommand(); };
    InternalBridge::Options internal;
    internal.findScript = [discovery] { return discovery->handoffPythonCommand(); };
    internal.setRelay = [&bridge](bool on) { bridge.forwardEnabled = on; };
    internal.relayPort = BridgeServer::bridgePort();
    internal.watchedPid = QCoreApplication::applicationPid();
    // The helper answers only requests addressed to its own port or to ours, which relays to it.
    internal.environment.insert(QStringLiteral("QUILLFEN_APP_PORT"), QString::number(bridge.port()));
    // The supervisor is parented to the controller, and the three internal bridge hooks only
    // forward to it.
    auto* supervisor = new InternalBridge(std::move(internal), &c);
    h.startInternalBridge = [supervisor] { supervisor->start(); };
    h.stopInternalBridge = [supervisor] { supervisor->stop(); };
    h.internalBridgeRunning = [supervisor] { return supervisor->running(); };
    // wireAutofix replaces startAutoFixAfterSend and autofixRevertRound; its own callbacks reach
    // handoffCommand through c.hooks at call time.
    wireAutofix(c);
    wireVerify(c);
    h.bridgeDrain = [&bridge](double seconds) { bridge.drain(seconds); };
    h.bridgeSetWatch = [&bridge](const QList<WatchEntry>& pins) { bridge.setWatch(pins); };
    // A straight pass-through: done goes to the bridge, which the hook's contract lets run once on
    // any thread.
    h.bridgeResolve = [&bridge](int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> frame,
                                int cgX, int cgY, std::function<void(std::optional<QJsonObject>)> done) {
        bridge.resolve(xPx, yPx, scale, gx, gy, std::move(frame), cgX, cgY, std::move(done));
    };
}
