/*
 * Checks buildStatusMenuRows, which turns a MenuInputs value into plain MenuRow data without
 * touching any menu widget. It covers row order, enabled and checked states, the language submenu
 * and its tags, and the engine and team titles. Titles come from the catalogue, so the fixture
 * removes the settings file and declares en-US as the system language to get English.
 */
#include "app/MenuModel.h"
#include "core/Home.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Titles come from the catalogue in English: no stored or forced language, the system speaks English.
class MenuModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(settingsPath());
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en-US")});
    }
    void TearDown() override { quillfenSetSystemLanguages(std::nullopt); }

    // A missing id records a failure but returns an empty row, so the remaining checks in the test
    // still run.
    static MenuRow rowById(const QList<MenuRow>& rows, const QString& id)
    {
        for (const MenuRow& r : rows)
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }
};

TEST_F(MenuModelTest, RowsInOrderWithTitlesAndStates)
{
    // Default inputs, so every state-dependent row shows its default title.
    const QList<MenuRow> rows = buildStatusMenuRows(MenuInputs{});
    QStringList ids;
    for (const MenuRow& r : rows)
        ids << (r.separator ? QStringLiteral("-") : r.id);
    EXPECT_EQ(ids, (QStringList{"toggle", "pass", "record", "screenshot", "scope", "verify", "export", "auto", "engine",
                                "run", "revert", "ax", "lang", "-", "team", "update", "-", "screen", "quit"}));

    EXPECT_EQ(rows[0].title, "Quillfen Start annotating / Finish and hand off  Alt+Super+A");
    EXPECT_EQ(rows[1].title, "Click pass-through  Alt+Super+P");
    EXPECT_FALSE(rows[1].checkable);
    EXPECT_EQ(rows[2].title, "Open record workbench");
    EXPECT_EQ(rows[4].title, "Check change scope");
    EXPECT_EQ(rows[5].title, "Verify fixed pin");
    EXPECT_EQ(rows[6].title, "Export checklist");
    EXPECT_EQ(rows[9].title, "Autofix: idle");
    EXPECT_EQ(rows[10].title, "Revert last round");
    EXPECT_EQ(rows[12].title, "Language");
    EXPECT_EQ(rows[15].title, "Check for updates…");
    EXPECT_EQ(rows[18].title, "Quit");

    // Only the run row and the screen-recording row are disabled; only quit has a key.
    for (const MenuRow& r : rows) {
        if (r.separator)
            continue;
        // Only these two ids are disabled. The loop also requires that quit is the only row with a
        // key.
        const bool disabled = r.id == MenuIds::run || r.id == MenuIds::screen;
        EXPECT_EQ(r.enabled, !disabled) << r.id.toStdString();
        EXPECT_EQ(r.keyEquivalent.isEmpty(), r.id != MenuIds::quit) << r.id.toStdString();
    }
    EXPECT_EQ(rowById(rows, MenuIds::quit).keyEquivalent, "Ctrl+Q");
}

TEST_F(MenuModelTest, StateRowsFollowTheirInputs)
{
    struct Case {
        const char* id;
        // A plain function pointer; the captureless lambdas in the table convert to it.
        void (*set)(MenuInputs&, bool);
        const char* on;
        const char* off;
    };
    const Case cases[] = {
        {"screenshot", [](MenuInputs& i, bool v) { i.screenshotDefault = v; }, "Screenshot by default: on",
         "Screenshot by default: off"},
        {"auto", [](MenuInputs& i, bool v) { i.autoMode = v; }, "Automatic fix: on", "Automatic fix: off"},
        {"ax", [](MenuInputs& i, bool v) { i.accessibilityTrusted = v; }, "Accessibility: granted",
         "Accessibility: grant access…"},
        {"screen", [](MenuInputs& i, bool v) { i.screenCaptureAllowed = v; }, "Screen recording: granted",
         "Screen recording: needs access"},
    };
    for (const Case& c : cases) {
        for (bool value : {true, false}) {
            MenuInputs in;
            c.set(in, value);
            // A fresh MenuInputs per value means only the field under test differs from the
            // defaults.
            const MenuRow r = rowById(buildStatusMenuRows(in), QLatin1String(c.id));
            EXPECT_EQ(r.title, QString::fromUtf8(value ? c.on : c.off)) << c.id;
        }
    }
    // The screen-recording row stays disabled whether or not access is granted.
    MenuInputs granted;
    granted.screenCaptureAllowed = true;
    EXPECT_FALSE(rowById(buildStatusMenuRows(granted), MenuIds::screen).enabled);
}

TEST_F(MenuModelTest, LanguageSubmenuChecksTheStoredPreference)
{
    // The preferences are exactly the values languageForTag returns, so in each pass one choice
    // must be checked. For example, "en" checks tag 2 only.
    for (const QString& pref : {QStringLiteral("auto"), QStringLiteral("zh"), QStringLiteral("en"), QStringLiteral("vi")}) {
        MenuInputs in;
        in.langPreference = pref;
        const MenuRow lang = rowById(buildStatusMenuRows(in), MenuIds::language);
        ASSERT_EQ(lang.submenu.size(), 4);
        QStringList titles;
        for (int i = 0; i < 4; ++i) {
            const MenuRow& choice = lang.submenu[i];
            titles << choice.title;
            EXPECT_EQ(choice.tag, i);
            EXPECT_EQ(choice.id, MenuIds::pickLanguage);
            EXPECT_TRUE(choice.checkable);
            EXPECT_EQ(choice.checked, languageForTag(i) == pref) << pref.toStdString() << " row " << i;
        }
        EXPECT_EQ(titles, (QStringList{"Follow system", "中文", "English", "Tiếng Việt"}));
    }
}

TEST_F(MenuModelTest, LanguageTags)
{
    EXPECT_EQ(languageForTag(0), "auto");
    EXPECT_EQ(languageForTag(1), "zh");
    EXPECT_EQ(languageForTag(2), "en");
    EXPECT_EQ(languageForTag(3), "vi");
    // Tags outside 0 to 3 fall back to "auto".
    EXPECT_EQ(languageForTag(4), "auto");
    EXPECT_EQ(languageForTag(-1), "auto");
}

TEST_F(MenuModelTest, TitlesFollowTheLanguageButFixedTitlesDoNot)
{
    // Stores zh in the settings file. The catalogue titles switch to Chinese, while the native
    // language names and the engine title stay as they are.
    updateSettings([](QJsonObject& s) { s.insert("lang", "zh"); });
    const QList<MenuRow> rows = buildStatusMenuRows(MenuInputs{});
    EXPECT_EQ(rows[0].title, "Quillfen 开始标注 / 完成交付  Alt+Super+A");
    EXPECT_EQ(rowById(rows, MenuIds::quit).title, "退出");
    EXPECT_EQ(rowById(rows, MenuIds::engine).title, "引擎:Claude Code");
    EXPECT_EQ(rowById(rows, MenuIds::language).submenu[2].title, "English");
}

// Only the exact strings "claude" and "codex" get display names. Anything else, including an empty
// engine, is appended unchanged after the fixed prefix.
TEST_F(MenuModelTest, EngineTitles)
{
    struct Case { const char* engine; const char* title; };
    const Case cases[] = {
        {"claude", "引擎:Claude Code"},
        {"codex", "引擎:Codex"},
        {"CODEX", "引擎:CODEX"},   // exact comparison: another spelling is shown as it is
        {"aider", "引擎:aider"},
        {"", "引擎:"},
    };
    for (const Case& c : cases) {
        MenuInputs in;
        in.engine = QString::fromUtf8(c.engine);
        EXPECT_EQ(rowById(buildStatusMenuRows(in), MenuIds::engine).title, QString::fromUtf8(c.title)) << c.engine;
    }
}

// Connected appears only with "server" as the first field and true as the second. The last field
// is added in parentheses when it is not empty; every other combination offers to join.
TEST_F(MenuModelTest, TeamTitles)
{
    struct Case { TeamMenuState team; const char* title; };
    const Case cases[] = {
        {{"server", true, "inbox", ""}, "Team connected: inbox…"},
        {{"server", true, "shop", "anna"}, "Team connected: shop (anna)…"},
        {{"server", false, "shop", "anna"}, "Join team…"},   // no server to talk to
        {{"local", true, "shop", "anna"}, "Join team…"},
        {{"", false, "", ""}, "Join team…"},
    };
    for (const Case& c : cases) {
        MenuInputs in;
        in.team = c.team;
        EXPECT_EQ(rowById(buildStatusMenuRows(in), MenuIds::team).title, QString::fromUtf8(c.title));
    }
}
} // namespace
