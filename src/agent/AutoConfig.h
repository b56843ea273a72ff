#pragma once
#include <QString>

class QAction;

// The agent settings in config.json: the engine the companion tool drives and whether automatic mode sends
// a finished session to an autofix run.
struct AutoConfig {
    QString engine;          // "claude" when the file names none
    bool autoMode = true;    // "auto"; on unless the file says otherwise
};

AutoConfig loadAutoConfig();
// Merges both keys into config.json, keeping every other key. A file that does not read as a JSON object is
// moved aside (kept, and logged) first; one that cannot be read at all is left untouched.
void saveAutoConfig(const QString& engine, bool autoMode);

// Titles of the status menu's automatic-mode and engine rows.
QString autoMenuTitle(bool autoMode);
QString engineMenuTitle(const QString& engine);
// Retitles whichever of the two rows exists from the settings as they are now.
void refreshAutoMenu(QAction* autoMenuItem, QAction* engineMenuItem);

// Menu actions: switch automatic mode, or the engine between "claude" and "codex" (any other name goes to
// "claude"), then retitle the rows that are given.
void toggleAutoMode(QAction* autoMenuItem = nullptr, QAction* engineMenuItem = nullptr);
void toggleEngine(QAction* autoMenuItem = nullptr, QAction* engineMenuItem = nullptr);
