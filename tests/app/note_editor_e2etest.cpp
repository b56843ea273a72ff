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

class NoteEditorProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLFEN_SKIP_WITHOUT_DESKTOP();
        program = programtest::builtProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable());
        root = programtest::freshRoot("note-editor-e2e");
        // copying, not an autofix run: the hand-off asks nothing of the test
        writeTestFile(root + "/home/.quillfen/config.json", R"({"auto": false})");
        proc.setProcessEnvironment(programtest::programEnvironment(root));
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
    programtest::ProgramLog log{proc};
};

} // namespace

TEST_F(NoteEditorProgramTest, NotesTypedIntoNewPinsReachTheWrittenNote)
{
    proc.start(program, {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // The start-up line comes once the keys are grabbed.
    ASSERT_TRUE(waitFor([this] { return log.contains("press Alt+Super+A"); }, 20000)) << log.text().toStdString();
    ASSERT_TRUE(xdotool({"key", "alt+super+a"}));
    ASSERT_TRUE(waitFor([this] { return programtest::overlayShown(proc.processId()); }, 10000));
    QTest::qWait(300);   // the overlay takes the keyboard once the window manager has shown it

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
    // Had Escape finished the session, the overlay would be gone and this pin never placed.
    EXPECT_TRUE(programtest::overlayShown(proc.processId())) << "Escape in the note field finished the session";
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
