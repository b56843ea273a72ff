#pragma once
// The built program as the end-to-end tests start it: its path, a home of its own, and a stop that never
// leaves it running after the test.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <cstdio>
#include "support/TestEnv.h"

// End-to-end tests drive the program on the private desktop that the test run starts.
#define QUILLFEN_SKIP_WITHOUT_DESKTOP()                                                                         \
    if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                                \
    GTEST_SKIP() << "needs the private X desktop (tools/desktop)"

namespace programtest {

// A test's own folder under the test root, emptied of what an earlier run left.
inline QString freshRoot(const QString& name)
{
    const QString root = QDir(testRoot()).filePath(name);
    QDir(root).removeRecursively();
    return root;
}

inline QString builtProgram()
{
    return QStringLiteral(QUILLFEN_BINARY_DIR "/src/quillfen");
}

// The test's own environment with HOME, the program home and the output folder inside root.
inline QProcessEnvironment programEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("QUILLFEN_HOME", root + "/quillfen-home");
    env.insert("QUILLFEN_OUTPUT_DIR", "out");
    return env;
}

inline void stopProgram(QProcess& proc)
{
    if (proc.state() == QProcess::NotRunning)
        return;
    proc.terminate();
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(5000);
    }
}

// A port on 127.0.0.1 that nothing listens on now, so that the program's bridge and its helper do not meet
// another program's.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether a process has ended (gone, or a zombie waiting for its parent).
inline bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// Every live process below pid, parents before their children.
inline QList<qint64> descendantsOf(qint64 pid)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 p = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z")
            children[fields.value(1).toLongLong()] << p;
    }
    QList<qint64> out;
    QList<qint64> next{pid};
    while (!next.isEmpty()) {
        const QList<qint64> level = children.value(next.takeFirst());
        out << level;
        next << level;
    }
    return out;
}

// Runs a tool to its end; its standard output (empty when it failed or hung).
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A window's client area in root coordinates, as xdotool reports it.
inline QRect windowGeometry(quint64 id)
{
    QHash<QString, int> v;
    const QString shell = runTool("xdotool", {"getwindowgeometry", "--shell", QString::number(id)});
    for (const QString& line : shell.split('\n', Qt::SkipEmptyParts))
        v.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
    return QRect(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
}

// Visible top-level windows of a process, as "x,y,w,h" in root coordinates.
inline QStringList visibleWindows(qint64 pid)
{
    QStringList out;
    const QString ids = runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QRect r = windowGeometry(id.trimmed().toULongLong());
        out << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out;
}

// Whether the process shows a window over the whole primary screen: the overlay.
inline bool overlayShown(qint64 pid)
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return visibleWindows(pid).contains(
        QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

// The program's standard error, kept for the test and passed on to the test's own.
class ProgramLog {
public:
    explicit ProgramLog(QProcess& proc) : proc_(proc)
    {
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.setReadChannel(QProcess::StandardError);   // what waitForReadyRead waits for
        connection_ = QObject::connect(&proc, &QProcess::readyReadStandardError, [this] { read(); });
    }
    ~ProgramLog() { QObject::disconnect(connection_); }
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;
    QString text()
    {
        read();
        return text_;
    }
    bool contains(const QString& part) { return text().contains(part); }

private:
    void read()
    {
        const QByteArray bytes = proc_.readAllStandardError();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        text_ += QString::fromUtf8(bytes);
    }
    QProcess& proc_;
    QMetaObject::Connection connection_;
    QString text_;
};

// The built program run as the end-to-end tests run it: a home of its own below root, bridge and relay ports
// nobody else uses, its log kept, and stopped when the test ends however it ends.
class ProgramRun {
public:
    explicit ProgramRun(const QString& root)
        : port(freePort()), relay(freePort())
    {
        QProcessEnvironment env = programEnvironment(root);
        env.insert("QUILLFEN_APP_PORT", QString::number(port));
        env.insert("QUILLFEN_INTERNAL_PORT", QString::number(relay));
        proc.setProcessEnvironment(env);
    }
    ~ProgramRun() { stopProgram(proc); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts it and waits for its start-up line, which comes once the hot keys are grabbed.
    bool start(int timeoutMs = 20000)
    {
        proc.start(builtProgram(), {});
        if (!proc.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(timeoutMs);
        while (!log.contains(QStringLiteral("quillfen: running")) && proc.state() == QProcess::Running &&
               !deadline.hasExpired())
            proc.waitForReadyRead(100);
        return log.contains(QStringLiteral("quillfen: running"));
    }
    qint64 pid() const { return proc.processId(); }

    const quint16 port;
    const quint16 relay;
    QProcess proc;
    ProgramLog log{proc};
};

} // namespace programtest
