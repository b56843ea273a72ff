// A session of the built program over a real window of text, with screenshots on and the real recogniser: the
// text recognised around a pin reaches the written note.
#include "ProgramProcess.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The CPU time a process has used so far, in milliseconds; -1 once it is gone.
qint64 cpuMs(qint64 pid)
{
    const QByteArray text = readTestFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (text.isEmpty())
        return -1;
    // After the name: state is field 3, user and system time are fields 14 and 15.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (f.value(11).toLongLong() + f.value(12).toLongLong()) * 1000 / ::sysconf(_SC_CLK_TCK);
}

// Waits until the process has gone quiet: over a whole second it used less than a tenth of a second of CPU.
// The early reading of the session's screen is the only long work it does after a session opens.
bool waitQuiet(qint64 pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 before = cpuMs(pid);
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(1000);
        const qint64 now = cpuMs(pid);
        if (now < 0)
            return false;
        if (now - before < 100)
            return true;
        before = now;
    }
    return false;
}

} // namespace

TEST(ProgramRecognition, TheTextAroundAPinIsInTheNote)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    const QString root = programtest::freshRoot("recognition-e2e");
    // Screenshots on, as the menu row leaves them; the note is copied, not handed to an autofix run.
    writeTestFile(root + "/quillfen-home/settings.json", R"({"screenshot": true})");
    writeTestFile(root + "/home/.quillfen/config.json", R"({"auto": false})");

    // A terminal full of text. It offers nothing to accessibility, so only recognition reads it.
    const QStringList lines = {"$ make release", "Download build artefacts", "Compiling report module",
                               "Linking release binary", "Upload finished without errors"};
    const QString textFile = writeTestFile(root + "/screen.txt", lines.join('\n').toUtf8() + '\n');
    const QString idFile = root + "/xterm.id";
    QProcess terminal;
    terminal.start("xterm", {"-geometry", "60x12+200+150", "-fa", "DejaVu Sans Mono", "-fs", "16", "-bg", "white",
                             "-fg", "black", "-e", "sh", "-c",
                             "cat \"$0\"; echo \"$WINDOWID\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 600",
                             textFile, idFile});
    ASSERT_TRUE(terminal.waitForStarted(10000));
    struct TerminalStop {
        QProcess& p;
        ~TerminalStop() { programtest::stopProgram(p); }
    } terminalStop{terminal};
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(idFile); }, 20000)) << "xterm did not start";
    const QRect page = programtest::windowGeometry(readTestFile(idFile).trimmed().toULongLong());
    ASSERT_FALSE(page.isEmpty());

    programtest::ProgramRun program(root);
    ASSERT_TRUE(program.start()) << program.log.text().toStdString();

    programtest::runTool("xdotool", {"key", "alt+super+a"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return programtest::overlayShown(program.pid()); }, 10000));
    // The screen is read as the session opens; a person takes longer than that to place a pin and finish.
    ASSERT_TRUE(waitQuiet(program.pid(), 120000)) << "the program never went quiet";
    // A pin on the second line of text, "Download build artefacts": twelve rows fill the terminal.
    const int row = page.height() / 12;
    const QPoint at = page.topLeft() + QPoint(page.width() / 5, row + row / 2);
    programtest::runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    programtest::runTool("xdotool", {"type", "--delay", "30", "Build link is dead"});
    programtest::runTool("xdotool", {"key", "alt+super+a"});

    const QString notes = root + "/home/out/notes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(notes).entryList({"*.json"}, QDir::Files).isEmpty(); }, 30000))
        << program.log.text().toStdString();
    const QJsonObject note = QJsonDocument::fromJson(
        readTestFile(notes + "/" + QDir(notes).entryList({"*.json"}, QDir::Files).first())).object();
    EXPECT_EQ(note["screen_capture_ok"], QJsonValue(true));
    const QJsonArray pins = note["pins"].toArray();
    ASSERT_EQ(pins.size(), 1) << QJsonDocument(note).toJson().toStdString();
    const QJsonObject pin = pins[0].toObject();
    EXPECT_EQ(pin["note"].toString(), "Build link is dead");
    // The line under the pin and the lines around it.
    const QString nearby = pin["ocr_nearby"].toString();
    EXPECT_TRUE(nearby.contains(QStringLiteral("Download build artefacts"))) << nearby.toStdString();
    EXPECT_TRUE(nearby.contains(QStringLiteral("Compiling report"))) << nearby.toStdString();
}
