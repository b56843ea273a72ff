// Quitting the built program from its tray menu as soon as a session with a screenshot has finished, while the
// recognition of a screen full of text may still be running or letting its engines go: it ends with status 0.
#include "ProgramProcess.h"
#include "platform/DesktopTestSupport.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRect rectOf(const QString& window)
{
    const QStringList v = window.split(',');
    return QRect(v.value(0).toInt(), v.value(1).toInt(), v.value(2).toInt(), v.value(3).toInt());
}

} // namespace

TEST(ProgramQuit, TheTrayMenuQuitRightAfterAScreenshotSessionEndsWithZero)
{
    QUILLFEN_SKIP_WITHOUT_DESKTOP();
    desktoptest::TestWindow page(QStringLiteral("text page"), 0, 0, 1920, 1080, QStringLiteral("white"),
                                 QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png"));
    ASSERT_TRUE(page.ready());
    const QString root = programtest::freshRoot("quit-after-session-e2e");
    QDir().mkpath(root + "/home/.quillfen");
    QDir().mkpath(root + "/quillfen-home");
    // The note goes to the clipboard only: no automatic run, which would first ask for a project folder.
    writeTestFile(root + "/home/.quillfen/config.json", R"({"auto": false})");
    writeTestFile(root + "/quillfen-home/settings.json", R"({"screenshot": true})");
    programtest::ProgramRun program(root);
    ASSERT_TRUE(program.start()) << program.log.text().toStdString();
    QProcess& proc = program.proc;
    const QString pid = QString::number(proc.processId());
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        icon = programtest::runTool("xdotool", {"search", "--onlyvisible", "--pid", pid}).section('\n', 0, 0).trimmed();
        return !icon.isEmpty();
    }, 20000)) << "no tray icon";

    // A session over the page: opened, a pin, finished. The screenshot is read while the note is written.
    programtest::runTool("xdotool", {"key", "alt+super+a"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return programtest::visibleWindows(proc.processId()).size() >= 2; }, 10000))
        << "the session did not open\n" << program.log.text().toStdString();
    QTest::qWait(1000);
    programtest::runTool("xdotool", {"mousemove", "700", "300", "click", "1"});
    QTest::qWait(300);
    programtest::runTool("xdotool", {"key", "Escape"});   // leave the pin's note empty
    programtest::runTool("xdotool", {"key", "alt+super+a"});

    // The overlay covers the tray while it is open (and is hidden only for a moment for the screenshot): the
    // quit comes the moment the note is written and the overlay gone.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return program.log.contains(QStringLiteral("session note written")) &&
               programtest::visibleWindows(proc.processId()).size() == 1;
    }, 20000)) << "the session did not end\n" << program.log.text().toStdString();
    programtest::runTool("xdotool", {"mousemove", "--window", icon, "8", "8", "click", "1"});
    QRect menu;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QString& w : programtest::visibleWindows(proc.processId()))
            if (rectOf(w).height() > menu.height())
                menu = rectOf(w);
        return menu.height() > 40;
    }, 10000)) << "the menu did not open";
    programtest::runTool("xdotool", {"mousemove", QString::number(menu.center().x()),
                                     QString::number(menu.bottom() - 10), "click", "1"});

    ASSERT_TRUE(proc.waitForFinished(15000)) << "the quit row did not end the program\n"
                                             << program.log.text().toStdString();
    EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit) << program.log.text().toStdString();
    EXPECT_EQ(proc.exitCode(), 0) << program.log.text().toStdString();
}
