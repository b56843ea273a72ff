#pragma once
#include "agent/CompanionCommand.h"
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <functional>
#include <optional>

class QProcess;

// Runs the helper script's "bridge" command for the life of the program, under a small /bin/sh wrapper that
// ends the helper when the program is gone; restarts it within limits and stops it at quit.
//
// running() is true while a wrapper runs or a restart is waiting. It turns false when the restart limit is
// reached (the relay is then switched off too), so the menu's record workbench row can start the bridge again.
class InternalBridge : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The interpreter and helper script, or none when the script is missing.
        std::function<std::optional<CompanionCommand>()> findScript;
        // The bridge server's relay switch.
        std::function<void(bool)> setRelay;
        quint16 relayPort = 8764;
        // The process whose life the helper follows: this program.
        qint64 watchedPid = 0;
        // The program's environment; the bridge-port variables are taken out of it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        int restartDelayMs = 2000;
        int stopGraceMs = 2000;
        std::function<qint64()> nowMs;
        std::function<void(const QString&)> log;
    };

    explicit InternalBridge(Options options, QObject* parent = nullptr);
    ~InternalBridge() override;

    // At launch and from the menu: switches the relay on and launches the helper, or off when it is missing.
    void start();
    // The log line for a missing helper script: what is missing and what that turns off.
    static QString missingScriptLine();
    // Starts the wrapper for the script command.
    void launch(const CompanionCommand& command);
    // At quit: no more restarts; the helper gets SIGTERM and, with the wrapper, is killed after the grace time.
    void stop();
    bool running() const;

    // The wrapper's script text for the relay port and the watched process.
    static QString wrapperScript(quint16 port, qint64 watchedPid);
    // The running wrapper's process id and the helper's as the wrapper reported it; 0 when unknown.
    qint64 wrapperPid() const;
    qint64 helperPid();

Q_SIGNALS:
    void exited();     // the wrapper ended (tests wait for this)
    void launched();   // a wrapper was started

private:
    void bridgeExited();
    void release(QProcess* process);
    void waitForWrapper(int ms);

    Options options_;
    QProcess* bridgeShProc = nullptr;
    QList<qint64> bridgeRestartTimes;
    bool bridgeQuitting = false;
    bool restartPending = false;
    qint64 helperPid_ = 0;
};
