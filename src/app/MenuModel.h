#pragma once
#include "agent/AutoConfig.h"
#include <QList>
#include <QString>

// What the team row shows: the sharing mode, whether it names any server, its project and the member name.
struct TeamMenuState {
    QString mode;
    bool hasServers = false;
    QString project;
    QString member;
};

// Everything the status menu shows that is not fixed, taken at the moment of a rebuild.
struct MenuInputs {
    bool screenshotDefault = false;
    QString langPreference = QStringLiteral("auto");   // "auto", "zh", "en" or "vi"
    bool autoMode = false;
    QString engine = QStringLiteral("claude");
    TeamMenuState team;
    bool accessibilityTrusted = false;
    bool screenCaptureAllowed = false;
};

// One row of the status menu. The id names the action the row sends ("" for a row without one).
struct MenuRow {
    QString id;
    QString title;
    bool enabled = true;
    bool separator = false;
    bool checkable = false;
    bool checked = false;
    QString keyEquivalent;   // as QKeySequence text, e.g. "Ctrl+Q"
    int tag = -1;            // the language rows' choice
    QList<MenuRow> submenu;
};

namespace MenuIds {
inline const QString toggle = QStringLiteral("toggle");
inline const QString pass = QStringLiteral("pass");
inline const QString record = QStringLiteral("record");
inline const QString screenshot = QStringLiteral("screenshot");
inline const QString scope = QStringLiteral("scope");
inline const QString verify = QStringLiteral("verify");
inline const QString exportIssue = QStringLiteral("export");
inline const QString autoMode = QStringLiteral("auto");
inline const QString engine = QStringLiteral("engine");
inline const QString run = QStringLiteral("run");
inline const QString revert = QStringLiteral("revert");
inline const QString accessibility = QStringLiteral("ax");
inline const QString language = QStringLiteral("lang");
inline const QString pickLanguage = QStringLiteral("lang.pick");
inline const QString team = QStringLiteral("team");
inline const QString update = QStringLiteral("update");
inline const QString screen = QStringLiteral("screen");
inline const QString quit = QStringLiteral("quit");
} // namespace MenuIds

// The rows of the status menu in order, titled in the current language.
QList<MenuRow> buildStatusMenuRows(const MenuInputs& in);
// Fixed texts, in Chinese, whatever the interface language (the engine row's title comes from agent/AutoConfig.h).
QString teamMenuTitle(const TeamMenuState& team);
// The language a row of the language submenu stands for: 0 "auto", 1 "zh", 2 "en", 3 "vi", other tags "auto".
QString languageForTag(int tag);
