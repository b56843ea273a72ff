/*
 * Drives one autofix round after a session is sent. It resolves the binding target and project
 * folder, then launches the companion tool detached. A timer then polls the run status file and
 * /proc until pollOutcome reports the round failed or done. launchAutofix stores noteFile_,
 * round_, session_ and pid_ before starting the timer, and pollAutofix and endRound read them.
 * Whenever no run can start, the hand-off prompt is copied to the clipboard instead.
 */
#include "agent/AutofixRun.h"
#include "agent/AutofixLaunch.h"
#include "agent/HandoffPrompt.h"
#include "agent/ProjectBindings.h"
#include "agent/ProjectFolderDialog.h"
#include "agent/RunFolder.h"
#include "core/Log.h"
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

AutofixRun::AutofixRun(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

void AutofixRun::startAutoFixAfterSend(const QJsonObject& json, const QString& noteFile, const QByteArray& data)
{
    // With no target, nothing is launched: the prompt is copied and the user is told.
    const QString target = bindingTarget(json);
    if (target.isEmpty()) {
        options_.copyPrompt(data);
        options_.notify(QStringLiteral("没有可绑定的目标"), QStringLiteral("这次已复制交接提示。"));
        return;
    }
    // An unbound target asks for a folder. If the user cancels, no binding is saved and only the
    // prompt is copied.
    if (!lookupFolder(target)) {
        const std::optional<QString> folder = askProjectFolder(target);
        if (!folder) {
            options_.copyPrompt(data);
            return;
        }
        saveBinding(target, *folder);
    }
    // One agent at a time: a second one would edit the same work tree under the first one's feet.
    if (watching_ && noteFile != noteFile_ && !options_.confirmReplaceRun()) {
        options_.copyPrompt(data);
        return;
    }
    // A fresh send always starts at round 1, with no feedback and no pin.
    launchAutofix(noteFile, 1, QString(), QString());
}

void AutofixRun::launchAutofix(const QString& noteFile, qint64 round, const QString& feedback, const QString& pin)
{
    const std::optional<CompanionCommand> command = options_.handoffCommand();
    if (!command) {
        options_.notify(QStringLiteral("找不到 quillfen"), QStringLiteral("设置 QUILLFEN_CLI，或把 quillfen 放到 PATH。"));
        copyNotePrompt(noteFile);
        return;
    }
    noteFile_ = noteFile;
    round_ = round;
    // runStatus reads the status file named by this session id.
    session_ = sessionIdForNote(noteFile);

    QProcess process;
    process.setProgram(command->executable);
    process.setArguments(autofixArguments(*command, noteFile, round, feedback, pin));
    // All three standard streams go to the null device, so the detached child holds no pipes back
    // to this process.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        options_.notify(QStringLiteral("自动修复没有启动"), process.errorString());
        // The hand-off goes nowhere else: the prompt on the clipboard keeps it, as when no tool is found.
        copyNotePrompt(noteFile);
        return;
    }
    quillfenLog(QStringLiteral("quillfen: autofix round ") + QString::number(round) + QStringLiteral(" started for ") +
                logSafe(session_));
    pid_ = pid;
    // Resets the grace count, so a new run waits its own two polls.
    pollsSinceExit_ = 0;
    watching_ = true;
    options_.applyRunState(QStringLiteral("running"), runningRowText(round));
    // Drops any timer left from an earlier run before the new one starts polling.
    stopPoll();
    poll_ = new QTimer(this);
    connect(poll_, &QTimer::timeout, this, &AutofixRun::pollAutofix);
    poll_->start(options_.pollIntervalMs);
}

void AutofixRun::copyNotePrompt(const QString& noteFile)
{
    QFile f(noteFile);
    // An unreadable note copies nothing and gives no notice.
    if (f.open(QIODevice::ReadOnly))
        options_.copyPrompt(f.readAll());
}

void AutofixRun::stopPoll()
{
    // Called from the timer's own tick: let it go once the tick is over.
    if (poll_) {
        poll_->stop();
        poll_->deleteLater();
        poll_ = nullptr;
    }
}

bool AutofixRun::processEnded() const
{
    // The detached child is reaped by whoever adopted it; until then it shows as a zombie.
    if (pid_ <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid_));
    // A missing stat entry means the process is gone.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The state letter follows ") " after the command name. lastIndexOf is used because the name
    // itself may contain ')'. For example, "123 (quillfen) Z 1 ..." yields "Z". Text with no ')'
    // is treated as ended.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

std::optional<QJsonObject> AutofixRun::runStatus() const
{
    // Before any launch the session is empty, so there is no status to read.
    if (session_.isEmpty())
        return std::nullopt;
    return readRunStatus(runStatusPath(session_));
}

void AutofixRun::pollAutofix()
{
    if (!watching_)
        return;
    PollInput in;
    in.status = runStatus();
    in.session = session_;
    in.launchedRound = round_;
    // The first poll after the process ended may still race its last write; the one after that may not.
    if (processEnded())
        ++pollsSinceExit_;
    // The first poll that sees the process ended makes the count 1 (not gone); the second makes it
    // 2 (gone).
    in.processGone = pollsSinceExit_ > 1;
    const PollOutcome out = pollOutcome(in);
    switch (out.kind) {
    case PollOutcome::Ignore:
        return;
    case PollOutcome::Running:
        options_.applyRunState(QStringLiteral("running"), out.rowText);
        return;
    case PollOutcome::Failed:
    case PollOutcome::Done:
        endRound(out);
        return;
    }
}

void AutofixRun::endRound(const PollOutcome& out)
{
    // Clears watching_ first, so a tick that is still queued returns early in pollAutofix.
    watching_ = false;
    stopPoll();
    // The outcome may carry a folder and a round that replace the stored ones. The updated round_
    // then names the summary path below.
    if (out.folder)
        folder_ = *out.folder;
    if (out.round)
        round_ = *out.round;
    if (out.kind == PollOutcome::Failed) {
        options_.applyRunState(QStringLiteral("failed"), QString());
        options_.notify(out.title, out.body);
        // A failed round opens the review only when that round wrote a summary.json.
        if (!noteFile_.isEmpty() && QFileInfo(roundPath(session_, round_) + QStringLiteral("/summary.json")).isFile())
            options_.openReview(noteFile_);
        return;
    }
    options_.applyRunState(QStringLiteral("done"), QString());
    options_.notify(out.title, out.body);
    // A finished round opens the review whenever a note file is known.
    if (!noteFile_.isEmpty())
        options_.openReview(noteFile_);
}
