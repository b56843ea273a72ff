// Ending the built program while text recognition may still run: the scripted session over a screen full of
// text ends with status 0, every time.
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include "ProgramProcess.h"
#include <gtest/gtest.h>

namespace {

using desktoptest::TestWindow;

class ExitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUILLFEN_SKIP_WITHOUT_DESKTOP();
        program = programtest::builtProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // A page of text under the overlay: the whole screen, so that recognition has plenty to read.
        text = std::make_unique<TestWindow>(QStringLiteral("text page"), 0, 0, 1920, 1080, QStringLiteral("white"),
                                            QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png"));
        ASSERT_TRUE(text->ready());
    }

    // A fresh home for one run of the program.
    QProcessEnvironment freshHome(const QString& name)
    {
        root = programtest::freshRoot(name);
        QDir().mkpath(root + "/home");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root + "/home");
        env.insert("QUILLFEN_HOME", root + "/quillfen-home");
        env.insert("QUILLFEN_OUTPUT_DIR", "out");
        return env;
    }
    QStringList notes() const { return QDir(root + "/home/out/notes").entryList({"*.json"}, QDir::Files); }
    QJsonObject note() const
    {
        return QJsonDocument::fromJson(readTestFile(root + "/home/out/notes/" + notes().value(0))).object();
    }

    QString program, root;
    std::unique_ptr<TestWindow> text;
};

} // namespace

TEST_F(ExitTest, ScriptedSessionOverAScreenOfTextEndsWithZeroTenTimesInARow)
{
    for (int run = 1; run <= 10; ++run) {
        QProcess proc;
        proc.setProcessEnvironment(freshHome(QStringLiteral("exit-scripted-%1").arg(run)));
        proc.setProcessChannelMode(QProcess::ForwardedChannels);
        proc.start(program, {"--auto-test"});
        ASSERT_TRUE(proc.waitForStarted(10000));
        if (!proc.waitForFinished(60000)) {
            proc.kill();
            proc.waitForFinished(5000);
            FAIL() << "run " << run << " did not end within a minute";
        }
        ASSERT_EQ(proc.exitStatus(), QProcess::NormalExit) << "run " << run << " crashed";
        ASSERT_EQ(proc.exitCode(), 0) << "run " << run;
        ASSERT_EQ(notes().size(), 1) << "run " << run;
        // Recognised text or none, never the placeholder.
        const QJsonArray pins = note()["pins"].toArray();
        ASSERT_EQ(pins.size(), 2);
        for (const QJsonValue& pin : pins)
            EXPECT_NE(pin.toObject()["ocr_nearby"].toString(), QStringLiteral("OCR\u2026")) << "run " << run;
    }
}
