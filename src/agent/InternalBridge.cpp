/*
 * Runs the companion helper's bridge command under a /bin/sh wrapper that ends it once the watched
 * process is gone. start finds the script and launches; a queued finished signal drives
 * bridgeExited, which restarts after a delay while the restart limit allows. stop sets
 * bridgeQuitting so no restart follows, sends SIGTERM to the helper, waits, then kills what
 * remains. helperPid reads the pid that the wrapper prints as its first line.
 */
#include "agent/InternalBridge.h"
#include "agent/BridgeRestartPolicy.h"
#include "core/Log.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

// Missing hooks get defaults so later code can call nowMs, log and setRelay without checks.
InternalBridge::InternalBridge(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    if (!options_.nowMs)
        options_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!options_.log)
        options_.log = quillfenLog;
    if (!options_.setRelay)
        options_.setRelay = [](bool) {};
}

InternalBridge::~InternalBridge()
{
    // A wrapper destroyed while running would be killed without its helper: stop both properly.
    if (running())
        stop();
}

// The loop polls once a second and ends when the watched pid or the helper is gone; the helper is
// then killed and reaped, so the bridge does not outlive the watched process.
QString InternalBridge::wrapperScript(quint16 port, qint64 watchedPid)
{
    // The helper's pid goes to our pipe, so that quitting stops exactly this child; the helper's own output
    // and everything after that goes nowhere.
    return QStringLiteral("\"$1\" \"$2\" bridge --port %1 >/dev/null 2>&1 & child=$!; echo \"$child\"; "
                          "exec >/dev/null; "
                          "while kill -0 %2 2>/dev/null && kill -0 $child 2>/dev/null; do sleep 1; done; "
                          "kill $child 2>/dev/null; wait $child")
        .arg(port)
        .arg(watchedPid);
}

QString InternalBridge::missingScriptLine()
{
    return QStringLiteral("quillfen: the companion helper script handoff.py was not found beside the program or in "
                          "its share/quillfen folder, so the record workbench page (recent notes in the browser) is "
                          "off; sessions, notes and the hand-off prompt work without it");
}

void InternalBridge::start()
{
    const std::optional<CompanionCommand> script = options_.findScript ? options_.findScript() : std::nullopt;
    if (!script) {
        options_.log(missingScriptLine());
        options_.setRelay(false);
        return;
    }
    options_.setRelay(true);
    launch(*script);
}

void InternalBridge::launch(const CompanionCommand& command)
{
    auto* process = new QProcess(this);
    process->setProgram(QStringLiteral("/bin/sh"));
    // After -c and the script, "sh" becomes $0, and the executable and first leading argument
    // become $1 and $2; with no leading argument $2 is empty.
    process->setArguments({QStringLiteral("-c"), wrapperScript(options_.relayPort, options_.watchedPid),
                           QStringLiteral("sh"), command.executable, command.leading.value(0)});
    QProcessEnvironment environment = options_.environment;
    // The bridge port is given only through --port; both port variables are removed from the
    // child's environment.
    environment.remove(QStringLiteral("QUILLFEN_BRIDGE_PORT"));
    environment.remove(QStringLiteral("BREVOK_BRIDGE_PORT"));
    process->setProcessEnvironment(environment);
    // Standard output stays a pipe, since the wrapper's first line is the helper's pid.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Queued, so bridgeExited runs from the event loop after the finished signal has returned.
    connect(process, &QProcess::finished, this, [this] { bridgeExited(); }, Qt::QueuedConnection);
    process->start();
    // On a failed start the process is disconnected before deletion, so its end is not counted as
    // a bridge exit.
    if (!process->waitForStarted(5000)) {
        options_.log(QStringLiteral("quillfen: internal bridge launch failed: ") + process->errorString());
        process->disconnect(this);
        delete process;
        return;
    }
    // A previous wrapper is released, not stopped.
    if (bridgeShProc)
        release(bridgeShProc);
    bridgeShProc = process;
    // The new wrapper's pid line is still unread, so the cached helper pid is reset.
    helperPid_ = 0;
    Q_EMIT launched();
}

void InternalBridge::release(QProcess* process)
{
    // Let go, not stopped: it ends on its own and is cleaned up then.
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning)
        process->deleteLater();
    else
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

// exited is emitted on every end, including those that stop causes; only unplanned ends go on to
// the restart check.
void InternalBridge::bridgeExited()
{
    Q_EMIT exited();
    if (bridgeQuitting)
        return;
    if (!recordBridgeExit(bridgeRestartTimes, options_.nowMs())) {
        options_.log(QStringLiteral("quillfen: internal bridge exited 5+ times in 60s, not restarting"));
        // Nothing serves the relay any more; the menu may start the bridge again.
        options_.setRelay(false);
        return;
    }
    // restartPending keeps running() true through the delay, and stop clears it so that the timer
    // then does nothing.
    restartPending = true;
    QTimer::singleShot(options_.restartDelayMs, this, [this] {
        if (!restartPending || bridgeQuitting)
            return;
        restartPending = false;
        if (const std::optional<CompanionCommand> script = options_.findScript())
            launch(*script);
        else
            options_.setRelay(false);
    });
}

bool InternalBridge::running() const
{
    return restartPending || (bridgeShProc && bridgeShProc->state() != QProcess::NotRunning);
}

qint64 InternalBridge::wrapperPid() const
{
    return bridgeShProc && bridgeShProc->state() != QProcess::NotRunning ? bridgeShProc->processId() : 0;
}

// The first call reads one line, waiting up to 500 ms if none is ready; a read that is not a
// positive number leaves 0, which is not cached, so a later call reads again.
qint64 InternalBridge::helperPid()
{
    if (helperPid_ || !bridgeShProc)
        return helperPid_;
    if (!bridgeShProc->canReadLine())
        bridgeShProc->waitForReadyRead(500);
    bool ok = false;
    const qint64 pid = bridgeShProc->readLine().trimmed().toInt(&ok);
    helperPid_ = ok && pid > 0 ? pid : 0;
    return helperPid_;
}

// With an application, short nested event loops keep timers and signals served while waiting;
// without one, it blocks on the process in 50 ms steps.
void InternalBridge::waitForWrapper(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (bridgeShProc->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        if (QCoreApplication::instance()) {
            // The main loop keeps turning meanwhile, in short slices.
            QEventLoop slice;
            QTimer::singleShot(50, &slice, &QEventLoop::quit);
            slice.exec();
        } else {
            bridgeShProc->waitForFinished(50);
        }
    }
}

void InternalBridge::stop()
{
    // bridgeQuitting is set first, so the exit this causes is not restarted.
    bridgeQuitting = true;
    restartPending = false;
    if (!bridgeShProc || bridgeShProc->state() == QProcess::NotRunning)
        return;
    // The wrapper pid is taken while the wrapper still runs, before anything ends it.
    const qint64 wrapper = bridgeShProc->processId();
    const qint64 helper = helperPid();
    // After SIGTERM to the helper, the wrapper's loop sees it gone, reaps it and exits on its own.
    if (helper > 0)
        ::kill(static_cast<pid_t>(helper), SIGTERM);
    waitForWrapper(options_.stopGraceMs);
    // Past the grace period the wrapper is killed outright.
    if (bridgeShProc->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(wrapper), SIGKILL);
        bridgeShProc->waitForFinished(1000);
    }
    // Signal 0 only tests whether the helper still exists; a survivor is killed.
    if (helper > 0 && ::kill(static_cast<pid_t>(helper), 0) == 0)
        ::kill(static_cast<pid_t>(helper), SIGKILL);
}
