// The built program on the private X desktop: the session hot key opens the overlay over the screen and a second
// press writes the session and hands the note off on the clipboard.
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include "ProgramProcess.h"
#include <gtest/gtest.h>

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLFEN_SKIP_WITHOUT_DESKTOP();
        program = programtest::builtProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        root = programtest::freshRoot(
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(root + "/home");
        proc.setProcessEnvironment(programtest::programEnvironment(root));
    }
    void TearDown() override { programtest::stopProgram(proc); }
    QStringList notes() const
    {
        return QDir(root + "/home/out/notes").entryList({"*.json"}, QDir::Files);
    }
    // Waits until the overlay is (or is no longer) among the program's visible windows.
    bool waitOverlay(bool shown, int ms)
    {
        return QTest::qWaitFor([&] {
            return proc.state() == QProcess::Running && programtest::overlayShown(proc.processId()) == shown;
        }, ms);
    }

    QString program, root;
    QProcess proc;
    programtest::ProgramLog log{proc};
};

} // namespace

TEST_F(ProgramTest, SessionHotKeyOpensAndFinishesTheSession)
{
    proc.start(program, {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // The start-up line comes once the keys are grabbed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("press Alt+Super+A"); }, 20000)) << log.text().toStdString();
    programtest::runTool("xdotool", {"key", "alt+super+a"});
    const bool opened = waitOverlay(true, 5000);
    ASSERT_TRUE(opened) << "Alt+Super+A did not open the overlay";
    EXPECT_TRUE(notes().isEmpty());

    programtest::runTool("xdotool", {"key", "alt+super+a"});
    EXPECT_TRUE(waitOverlay(false, 15000)) << "the second press did not close the overlay";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notes().isEmpty(); }, 15000));
    ASSERT_EQ(notes().size(), 1);
    EXPECT_EQ(proc.state(), QProcess::Running);   // finishing a session does not end the program

    // Copying is on and the note has no pins, so the prompt lands on the clipboard, which another X client
    // reads while the program keeps it.
    const QString begin = QStringLiteral("-----BEGIN USER ANNOTATION DATA-----\n");
    const QString end = QStringLiteral("\n-----END USER ANNOTATION DATA-----");
    QString clip;
    (void)QTest::qWaitFor([&] {
        clip = programtest::runTool("xclip", {"-o", "-selection", "clipboard"});
        return clip.contains(end);
    }, 10000);
    ASSERT_TRUE(clip.contains(begin) && clip.contains(end)) << clip.toStdString();
    const qsizetype from = clip.indexOf(begin) + begin.size();
    const QString data = clip.mid(from, clip.lastIndexOf(end) - from);
    QFile note(root + "/home/out/notes/" + notes().first());
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(data.toUtf8()).object(), QJsonDocument::fromJson(note.readAll()).object())
        << "the prompt carries the note as written";
}
