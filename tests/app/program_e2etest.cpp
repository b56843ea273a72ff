// The built program on the private X desktop: the scripted session and the session hot key open the overlay
// over the screen and write the session when it is finished; a session finished by the hot key hands the note
// off on the clipboard.
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include "ProgramProcess.h"
#include <gtest/gtest.h>

namespace {

QString run(const QString& program, const QStringList& args)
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

// Visible top-level windows of a process, as "x,y,w,h" in root coordinates.
QStringList visibleWindows(qint64 pid)
{
    QStringList out;
    const QString ids = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        const QString shell = run("xdotool", {"getwindowgeometry", "--shell", id.trimmed()});
        QHash<QString, QString> v;
        for (const QString& line : shell.split('\n', Qt::SkipEmptyParts))
            v.insert(line.section('=', 0, 0), line.section('=', 1));
        out << QStringLiteral("%1,%2,%3,%4").arg(v["X"], v["Y"], v["WIDTH"], v["HEIGHT"]);
    }
    return out;
}

QString screenWindow()
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the private X desktop (tools/desktop)";
        program = programtest::builtProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        root = QDir(testRoot()).filePath(QString::fromLatin1(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/home");
        proc.setProcessEnvironment(programtest::programEnvironment(root));
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override { programtest::stopProgram(proc); }
    QStringList notes() const
    {
        return QDir(root + "/home/out/notes").entryList({"*.json"}, QDir::Files);
    }
    // Waits until the overlay is (or is no longer) among the program's visible windows.
    bool waitOverlay(bool shown, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && proc.state() == QProcess::Running) {
            if (visibleWindows(proc.processId()).contains(screenWindow()) == shown)
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    QString program, root;
    QProcess proc;
};

} // namespace

TEST_F(ProgramTest, ScriptedSessionOpensTheOverlayAndEndsWrittenWithZero)
{
    proc.start(program, {"--auto-test"});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // The overlay opens 0.8 s after launch and stays until the session is written about 8.5 s later.
    const bool opened = waitOverlay(true, 8000);
    ASSERT_TRUE(proc.waitForFinished(60000)) << "the scripted session did not end within a minute";
    ASSERT_EQ(proc.exitStatus(), QProcess::NormalExit);
    if (proc.exitCode() == 3) {
        EXPECT_FALSE(opened) << "ended with 3 although the overlay was seen";
        FAIL() << "the overlay did not open on the private desktop";
    }
    EXPECT_TRUE(opened) << "no window over the whole screen was seen";
    EXPECT_EQ(proc.exitCode(), 0);
    EXPECT_EQ(notes().size(), 1) << notes().join(", ").toStdString();
}

TEST_F(ProgramTest, SessionHotKeyOpensAndFinishesTheSession)
{
    proc.start(program, {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // The keys are grabbed at launch, before the tray icon shows.
    QElapsedTimer ready;
    ready.start();
    while (visibleWindows(proc.processId()).isEmpty() && ready.elapsed() < 20000)
        QTest::qWait(200);
    QTest::qWait(500);
    run("xdotool", {"key", "alt+super+a"});
    const bool opened = waitOverlay(true, 5000);
    ASSERT_TRUE(opened) << "Alt+Super+A did not open the overlay";
    EXPECT_TRUE(notes().isEmpty());

    run("xdotool", {"key", "alt+super+a"});
    EXPECT_TRUE(waitOverlay(false, 15000)) << "the second press did not close the overlay";
    QElapsedTimer t;
    t.start();
    while (notes().isEmpty() && t.elapsed() < 15000)
        QTest::qWait(200);
    ASSERT_EQ(notes().size(), 1);
    EXPECT_EQ(proc.state(), QProcess::Running);   // finishing a session does not end the program

    // Copying is on and the note has no pins, so the prompt lands on the clipboard, which another X client
    // reads while the program keeps it.
    const QString begin = QStringLiteral("-----BEGIN USER ANNOTATION DATA-----\n");
    const QString end = QStringLiteral("\n-----END USER ANNOTATION DATA-----");
    QString clip;
    t.restart();
    while (!clip.contains(end) && t.elapsed() < 10000) {
        clip = run("xclip", {"-o", "-selection", "clipboard"});
        if (!clip.contains(end))
            QTest::qWait(200);
    }
    ASSERT_TRUE(clip.contains(begin) && clip.contains(end)) << clip.toStdString();
    const qsizetype from = clip.indexOf(begin) + begin.size();
    const QString data = clip.mid(from, clip.lastIndexOf(end) - from);
    QFile note(root + "/home/out/notes/" + notes().first());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(data.toUtf8()).object(), QJsonDocument::fromJson(note.readAll()).object())
        << "the prompt carries the note as written";
}
