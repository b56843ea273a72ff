// Child programs end with the program that started them.
#include "core/ChildProcess.h"
#include "support/TestEnv.h"
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Alive and not a zombie waiting to be reaped.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The process state is the field two characters after the last ')', because the command name
    // in parentheses may itself hold spaces or parentheses; Z marks a zombie.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}
} // namespace

TEST(ChildProcess, AChildDoesNotOutliveItsKilledParent)
{
    const QString pidFile = testRoot() + "/grandchild.pid";
    QFile::remove(pidFile);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // Stands in for the program waiting on a converter that hangs.
        ChildOptions options;
        options.timeoutMs = 600000;
        // exec keeps the shell's pid, so the pid written to the file is that of the sleep.
        runChild("/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 600", pidFile}, options);
        ::_exit(0);
    }
    pid_t grandchild = 0;
    // Waits up to 5 seconds (500 × 10 ms) for the pid file.
    for (int i = 0; i < 500 && grandchild == 0; ++i) {
        QThread::msleep(10);
        grandchild = readTestFile(pidFile).trimmed().toInt();
    }
    ASSERT_GT(grandchild, 0);
    ASSERT_TRUE(running(grandchild));
    ::kill(parent, SIGTERM);
    int status = 0;
    ::waitpid(parent, &status, 0);
    bool gone = false;
    // Gives the grandchild up to 3 seconds to end after its parent is reaped.
    for (int i = 0; i < 300 && !gone; ++i) {
        gone = !running(grandchild);
        if (!gone)
            QThread::msleep(10);
    }
    EXPECT_TRUE(gone) << "the converter stand-in outlived the program";
    // A surviving grandchild is killed so it does not linger after the test.
    if (!gone)
        ::kill(grandchild, SIGKILL);
}
