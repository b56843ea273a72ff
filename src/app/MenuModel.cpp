/*
 * Builds the status menu as plain MenuRow data for a view to turn into menu items. It makes fixed
 * action rows titled by localized keys, a language submenu driven by the languageRows table and a
 * team row titled from the team state. The same table maps a picked submenu row's tag back to its
 * stored language value.
 */
#include "app/MenuModel.h"
#include "core/Localization.h"

namespace {
QString text(const char* key)
{
    return quillfenText(QLatin1String(key));
}

MenuRow row(const QString& id, const QString& title, bool enabled = true)
{
    MenuRow r;
    r.id = id;
    r.title = title;
    r.enabled = enabled;
    return r;
}

MenuRow separator()
{
    MenuRow r;
    r.separator = true;
    return r;
}

// Each entry pairs a tag with its stored preference value, and both the submenu and languageForTag
// walk this table. The titles array in buildStatusMenuRows is indexed by tag, so a new entry needs
// a title there too.
struct LanguageRow { int tag; const char* value; };
constexpr LanguageRow languageRows[] = {{0, "auto"}, {1, "zh"}, {2, "en"}, {3, "vi"}};
} // namespace

QString languageForTag(int tag)
{
    for (const LanguageRow& l : languageRows)
        if (l.tag == tag)
            return QLatin1String(l.value);
    // Unknown tags, e.g. the -1 default of rows that are not language rows, fall back to auto.
    return QStringLiteral("auto");
}

QString teamMenuTitle(const TeamMenuState& team)
{
    // Only server mode with at least one server counts as joined, the same test teamConnected
    // makes for the dialog.
    if (team.mode != QLatin1String("server") || !team.hasServers)
        return text("menu.team.join");
    QString title = text("menu.team.connected") + QStringLiteral(": ") + team.project;
    if (!team.member.isEmpty())
        title += QStringLiteral(" (") + team.member + u')';
    // For example, project alpha and member bob give "<connected>: alpha (bob)…".
    return title + u'…';
}

QList<MenuRow> buildStatusMenuRows(const MenuInputs& in)
{
    using namespace MenuIds;
    QList<MenuRow> rows;
    rows << row(toggle, QStringLiteral("Quillfen ") + text("menu.start") + QStringLiteral("  Alt+Super+A"));
    rows << row(pass, text("menu.pass") + QStringLiteral("  Alt+Super+P"));
    rows << row(record, text("menu.record"));
    rows << row(screenshot, text(in.screenshotDefault ? "menu.shot.on" : "menu.shot.off"));
    rows << row(scope, text("menu.scope"));
    rows << row(verify, text("menu.verify"));
    rows << row(exportIssue, text("menu.export"));
    rows << row(autoMode, text(in.autoMode ? "menu.auto.on" : "menu.auto.off"));
    rows << row(engine, engineMenuTitle(in.engine));
    // The autofix row is always built disabled with its idle title.
    rows << row(run, text("menu.autofix.idle"), false);
    rows << row(revert, text("menu.revert"));
    rows << row(accessibility, text(in.accessibilityTrusted ? "menu.ax.ok" : "menu.ax.need"));

    MenuRow lang = row(language, text("menu.lang"));
    for (const LanguageRow& l : languageRows) {
        // Indexed by tag; tag 0 takes the localized auto title instead, so its null entry is never
        // read.
        static const char* const titles[] = {nullptr, "中文", "English", "Tiếng Việt"};
        MenuRow choice = row(pickLanguage, l.tag == 0 ? text("menu.lang.auto") : QString::fromUtf8(titles[l.tag]));
        choice.tag = l.tag;
        choice.checkable = true;
        // Only the row whose value equals the preference is checked; an unknown preference checks
        // none.
        choice.checked = in.langPreference == QLatin1String(l.value);
        lang.submenu << choice;
    }
    rows << lang;

    rows << separator();
    rows << row(team, teamMenuTitle(in.team));
    rows << row(update, text("menu.update"));
    rows << separator();
    // The screen-capture row only reports the permission and is always disabled.
    rows << row(screen, text(in.screenCaptureAllowed ? "menu.screen.ok" : "menu.screen.need"), false);
    MenuRow q = row(quit, text("menu.quit"));
    q.keyEquivalent = QStringLiteral("Ctrl+Q");
    rows << q;
    return rows;
}
