// The built program on the private desktop, used as a user would: pins placed with the pointer, notes typed
// into their editors with xdotool, and the written session note holding what was typed.
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include "ProgramProcess.h"
#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

bool hasVisibleWindow(qint64 pid)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    p.waitForFinished(10000);
    return !p.readAllStandardOutput().trimmed().isEmpty();
}

class NoteEditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the private X desktop (tools/desktop)";
        program = programtest::builtProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable());
        root = testRoot() + "/note-editor-e2e";
        QDir(root).removeRecursively();
        // copying, not an autofix run: the hand-off asks nothing of the test
        writeTestFile(root + "/home/.quillfen/config.json", R"({"auto": false})");
        proc.setProcessEnvironment(programtest::programEnvironment(root));
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override { programtest::stopProgram(proc); }
    QStringList notes() const { return QDir(root + "/home/out/notes").entryList({"*.json"}, QDir::Files); }
    bool waitFor(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < ms)
            QTest::qWait(100);
        return condition();
    }

    QString program, root;
    QProcess proc;
};

} // namespace

TEST_F(NoteEditorProgramTest, NotesTypedIntoNewPinsReachTheWrittenNote)
{
    proc.start(program, {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    ASSERT_TRUE(waitFor([this] { return hasVisibleWindow(proc.processId()); }, 20000)) << "no tray icon";
    QTest::qWait(500);
    ASSERT_TRUE(xdotool({"key", "alt+super+a"}));
    QTest::qWait(1500);   // the overlay opens and takes the keyboard

    // Return saves the first note
    ASSERT_TRUE(xdotool({"mousemove", "500", "300", "click", "1"}));
    QTest::qWait(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Save button is clipped"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    // Escape empties the second one and does not end the session
    ASSERT_TRUE(xdotool({"mousemove", "700", "300", "click", "1"}));
    QTest::qWait(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "discard me"}));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    // the third is still open when the session is finished
    ASSERT_TRUE(xdotool({"mousemove", "900", "300", "click", "1"}));
    QTest::qWait(600);
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "Wrong colour"}));
    QTest::qWait(300);
    EXPECT_TRUE(notes().isEmpty()) << "Escape in the note field finished the session";
    ASSERT_TRUE(xdotool({"key", "alt+super+a"}));

    ASSERT_TRUE(waitFor([this] { return !notes().isEmpty(); }, 20000)) << "no session note was written";
    const QJsonObject note =
        QJsonDocument::fromJson(readTestFile(root + "/home/out/notes/" + notes().first())).object();
    const QJsonArray pins = note.value("pins").toArray();
    ASSERT_EQ(pins.size(), 3) << QJsonDocument(note).toJson().toStdString();
    EXPECT_EQ(pins[0].toObject().value("note").toString(), QStringLiteral("Save button is clipped"));
    EXPECT_FALSE(pins[1].toObject().contains("note"));
    EXPECT_EQ(pins[2].toObject().value("note").toString(), QStringLiteral("Wrong colour"));   // xdotool drops CJK keys it must remap; the editor tests cover them
}
