#include "core/ChildProcess.h"
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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
