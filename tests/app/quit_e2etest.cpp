// Quitting the built program from its tray menu, or by the signal a logout or Ctrl+C sends: it ends with status 0
// and takes its internal bridge with it, the helper and its wrapper, leaving no process behind.
#include "ExtensionStandIn.h"
#include "ProgramProcess.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>

namespace {

bool listening(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    return s.waitForConnected(1000);
}

// The processes' command lines, for a failure message.
std::string commandLines(const QList<qint64>& pids)
{
    std::string out;
    for (qint64 pid : pids) {
        QByteArray cmd = readTestFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        out += std::to_string(pid) + ": " + cmd.replace('\0', ' ').toStdString() + "\n";
    }
    return out;
}

} // namespace

TEST(ProgramQuit, TheTrayMenuQuitEndsWithZeroAndStopsTheInternalBridge)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    const QString root = programtest::freshRoot("quit-e2e");
    QDir().mkpath(root + "/home");
    programtest::ProgramRun program(root);
    ASSERT_TRUE(program.start()) << program.log.text().toStdString();
    QProcess& proc = program.proc;
    const quint16 relay = program.relay;

    // The internal bridge runs: its helper serves on the relay port, and the program's bridge relays the record
    // workbench to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening(relay); }, 20000))
        << "the helper never listened\n" << program.log.text().toStdString();
    const QList<qint64> children = programtest::descendantsOf(proc.processId());
    ASSERT_GE(children.size(), 2) << "no wrapper and helper below the program\n" << commandLines(children);
    const programtest::ExtensionStandIn local(program.port, {});
    EXPECT_EQ(local.request("GET", "/app/").status, 200);

    // The tray icon is the program's one window: a click opens the menu, whose last row quits.
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        icon = programtest::runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(proc.processId())})
                   .section('\n', 0, 0).trimmed();
        return !icon.isEmpty();
    }, 20000)) << "no tray icon";
    programtest::runTool("xdotool", {"mousemove", "--window", icon, "8", "8", "click", "1"});
    QStringList windows;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        windows = programtest::visibleWindows(proc.processId());
        return windows.size() >= 2;
    }, 10000)) << "the menu did not open";
    QRect menu;
    for (const QString& w : windows) {
        const QStringList v = w.split(',');
        const QRect r(v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt());
        if (r.height() > menu.height())
            menu = r;
    }
    programtest::runTool("xdotool", {"mousemove", QString::number(menu.center().x()),
                                     QString::number(menu.bottom() - 10), "click", "1"});

    ASSERT_TRUE(proc.waitForFinished(15000)) << "the quit row did not end the program\n" << program.log.text().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc.exitCode(), 0);
    // Nothing of the internal bridge is left: the program stops it before it ends.
    for (qint64 child : children)
        EXPECT_TRUE(programtest::processGone(child)) << commandLines({child});
    EXPECT_FALSE(listening(relay));
}

TEST(ProgramQuit, ATerminationSignalQuitsLikeTheMenuRow)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "logout"}, {SIGINT, "ctrl-c"}, {SIGHUP, "terminal-closed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = programtest::freshRoot(QStringLiteral("quit-signal-") + c.name);
        QDir().mkpath(root + "/home");
        programtest::ProgramRun program(root);
        ASSERT_TRUE(program.start()) << program.log.text().toStdString();
        QProcess& proc = program.proc;
        ASSERT_TRUE(QTest::qWaitFor([&] { return listening(program.relay); }, 20000))
            << "the helper never listened\n" << program.log.text().toStdString();
        const QList<qint64> children = programtest::descendantsOf(proc.processId());
        ASSERT_GE(children.size(), 2) << commandLines(children);

        ::kill(pid_t(proc.processId()), c.signal);
        ASSERT_TRUE(proc.waitForFinished(15000)) << program.log.text().toStdString();
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << "ended by the signal instead of quitting";
        EXPECT_EQ(proc.exitCode(), 0);
        for (qint64 child : children)
            EXPECT_TRUE(programtest::processGone(child)) << commandLines({child});
        EXPECT_FALSE(listening(program.relay));
    }
}
