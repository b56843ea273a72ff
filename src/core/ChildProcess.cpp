#include "core/ChildProcess.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ChildResult runChild(const QString& program, const QStringList& arguments, const ChildOptions& options)
{
    ChildResult result;
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments(arguments);
    proc.setStandardInputFile(QProcess::nullDevice());
    if (!options.workingDirectory.isEmpty())
        proc.setWorkingDirectory(options.workingDirectory);
    if (options.environment)
        proc.setProcessEnvironment(*options.environment);
    if (options.mergeStderr)
        proc.setProcessChannelMode(QProcess::MergedChannels);
    // The child ends with us: a program that is killed or ended while it waits must not leave a converter or
    // recogniser running for minutes. The parent check covers a parent that died before the signal was set.
    const pid_t parent = ::getpid();
    proc.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    proc.start();
    if (!proc.waitForStarted(5000))
        return result;
    result.started = true;
    if (!proc.waitForFinished(options.timeoutMs)) {
        result.timedOut = true;
        proc.kill();
        proc.waitForFinished(2000);
    }
    result.out = proc.readAllStandardOutput();
    result.err = proc.readAllStandardError();
    result.crashed = !result.timedOut && proc.exitStatus() == QProcess::CrashExit;
    result.exitCode = proc.exitCode();
    return result;
}

std::optional<QString> findExecutable(const QStringList& candidates)
{
    for (const QString& c : candidates) {
        if (c.contains(QLatin1Char('/'))) {
            QFileInfo fi(c);
            if (fi.isFile() && fi.isExecutable())
                return fi.absoluteFilePath();
        } else {
            const QString found = QStandardPaths::findExecutable(c);
            if (!found.isEmpty())
                return found;
        }
    }
    return std::nullopt;
}
