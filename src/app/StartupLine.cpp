/*
 * Builds the startup log line from two flags: first where the program runs, then how to start a
 * session, with one of three endings.
 */
#include "app/StartupLine.h"

QString startupLine(bool inTray, bool hotKeyRegistered)
{
    const QString where = inTray ? QStringLiteral("quillfen: running in the system tray")
                                 : QStringLiteral("quillfen: running (no system tray to show its icon in)");
    // A registered hot key wins whether or not there is a tray. Without it, the tray menu is the
    // only way in, and without a tray there is none.
    if (hotKeyRegistered)
        return where + QStringLiteral("; press Alt+Super+A to start a session, and again to finish it");
    if (inTray)
        return where + QStringLiteral("; Alt+Super+A is taken by another program, so start sessions from the tray menu");
    return where + QStringLiteral("; Alt+Super+A is taken by another program, so no session can be started");
}
