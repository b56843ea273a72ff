/*
 * Checks the one-line startup message for all four combinations of tray and hot key: it starts
 * with the program prefix, says whether a tray exists, and says how a session starts or that none
 * can.
 */
#include "app/StartupLine.h"
#include <gtest/gtest.h>

TEST(StartupLine, SaysWhereTheProgramIsAndHowToStartASession)
{
    const struct {
        bool inTray, hotKey;
        const char* where;
        const char* how;
    } cases[] = {
        {true, true, "in the system tray", "press Alt+Super+A to start a session"},
        {false, true, "no system tray", "press Alt+Super+A to start a session"},
        {true, false, "in the system tray", "start sessions from the tray menu"},
        {false, false, "no system tray", "no session can be started"},
    };
    for (const auto& c : cases) {
        const QString line = startupLine(c.inTray, c.hotKey);
        EXPECT_TRUE(line.startsWith("quillfen: ")) << line.toStdString();
        EXPECT_TRUE(line.contains(c.where)) << line.toStdString();
        EXPECT_TRUE(line.contains(c.how)) << line.toStdString();
        // No newline, so the message stays on one line.
        EXPECT_FALSE(line.contains('\n'));
    }
}
