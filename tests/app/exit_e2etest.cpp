// Ending the built program while text recognition may still run: the scripted session over a screen full of
// text, and a quit from the tray menu right after a session with a screenshot, end with status 0.
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using desktoptest::TestWindow;

class ExitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the private X desktop (tools/desktop)";
        program = QStringLiteral(QUILLFEN_BINARY_DIR "/src/quillfen");
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
        // A page of text under the overlay: the whole screen, so that recognition has plenty to read.
        text = std::make_unique<TestWindow>(QStringLiteral("text page"), 0, 0, 1920, 1080, QStringLiteral("white"),
                                            QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png"));
        ASSERT_TRUE(text->ready());
    }

    // A fresh home for one run of the program.
    QProcessEnvironment freshHome(const QString& name, const QByteArray& settings = {})
    {
        root = QDir(testRoot()).filePath(name);
        QDir(root).removeRecursively();
        QDir().mkpath(root + "/home");
        if (!settings.isEmpty())
            writeTestFile(root + "/quillfen-home/settings.json", settings);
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

// The program's visible windows of at most `side` pixels each way (the tray icon) or more (menus).
QStringList windowsOf(qint64 pid)
{
    return QString::fromUtf8(desktoptest::run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)}))
        .split('\n', Qt::SkipEmptyParts);
}

QSize sizeOf(const QString& id)
{
    const QString shell = QString::fromUtf8(desktoptest::run("xdotool", {"getwindowgeometry", "--shell", id}));
    QHash<QString, QString> v;
    for (const QString& line : shell.split('\n', Qt::SkipEmptyParts))
        v.insert(line.section('=', 0, 0), line.section('=', 1));
    return QSize(v["WIDTH"].toInt(), v["HEIGHT"].toInt());
}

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
        // The recognised text of the page reached the note, never the placeholder.
        const QJsonArray pins = note()["pins"].toArray();
        ASSERT_EQ(pins.size(), 2);
        QString nearby;
        for (const QJsonValue& pin : pins) {
            EXPECT_NE(pin.toObject()["ocr_nearby"].toString(), QStringLiteral("OCR\u2026")) << "run " << run;
            nearby += pin.toObject()["ocr_nearby"].toString();
        }
        EXPECT_FALSE(nearby.isEmpty()) << "run " << run;
    }
}

TEST_F(ExitTest, QuitFromTheTrayRightAfterAScreenshotSessionEndsWithZero)
{
    QProcess proc;
    proc.setProcessEnvironment(freshHome(QStringLiteral("exit-quit"), R"({"screenshot": true})"));
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(program, {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    QString icon;
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        for (const QString& id : windowsOf(proc.processId())) {
            const QSize s = sizeOf(id);
            if (s.width() > 0 && s.width() <= 64 && s.height() <= 64)
                icon = id;
        }
        return !icon.isEmpty();
    }, 20000)) << "no tray icon";
    QTest::qWait(300);

    desktoptest::xdotool({"key", "alt+super+a"});
    ASSERT_TRUE(desktoptest::waitUntil([&] {
        for (const QString& id : windowsOf(proc.processId()))
            if (sizeOf(id) == QSize(1920, 1080))
                return true;
        return false;
    })) << "the session did not open";
    desktoptest::xdotool({"mousemove", "700", "300", "click", "1"});   // a pin on the text
    QTest::qWait(300);
    desktoptest::xdotool({"key", "alt+super+a"});   // finishes, committing the pin's open note
    ASSERT_TRUE(desktoptest::waitUntil([&] { return !notes().isEmpty(); }, 20000)) << "no note written";

    // At once: the tray menu's last row.
    ASSERT_TRUE(desktoptest::xdotool({"mousemove", "--window", icon, "8", "8", "click", "3"}));
    QTest::qWait(400);
    desktoptest::xdotool({"key", "Up", "Return"});
    if (!proc.waitForFinished(20000)) {
        proc.kill();
        proc.waitForFinished(5000);
        FAIL() << "the program did not quit from its menu";
    }
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << "crashed at exit";
    EXPECT_EQ(proc.exitCode(), 0);
}
