/*
 * Drives TavuController's tray menu through its QActions, checking against a FakePlatform and the
 * settings file at settingsPath(). Each test starts with no settings file and English as the
 * system language. URLs the controller opens are collected in a list rather than launched. Rows
 * are found by fixed position in the order buildStatusMenuRows produces: screenshot at 3,
 * accessibility at 11, language at 12, quit at 18. The helper accessors read the menu afresh on
 * every call, so they stay valid after a rebuild replaces the menu.
 */
#include "app/TavuController.h"
#include "app/UrlOpener.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "app/AlertSeam.h"
#include "canvas/AnnotationWindow.h"
#include "fakes/FakePlatform.h"
#include "fakes/ReleaseServer.h"
#include "support/TestEnv.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Members are built in declaration order and destroyed in reverse. The fake platform therefore
// exists before the controller is constructed and outlives it.
class MenuControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes settings left by an earlier test, so every test starts from defaults.
        QFile::remove(settingsPath());
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});
        // Captures this. TearDown must clear the opener before the fixture is destroyed.
        setUrlOpener([this](const QUrl& u) { opened.append(u); });
    }
    void TearDown() override
    {
        setUrlOpener(nullptr);
        // std::nullopt hands language detection back to the real system for later tests.
        quillfenSetSystemLanguages(std::nullopt);
    }

    // The menu's rows, separators included, as the tray shows them.
    QList<QAction*> rows() const { return controller.statusMenu ? controller.statusMenu->actions() : QList<QAction*>{}; }
    // QList::value gives nullptr for an index past the end instead of asserting.
    QAction* row(int index) const { return rows().value(index); }
    QAction* shotRow() const { return row(3); }
    QAction* axRow() const { return row(11); }
    // Row 12 is the language row. Its four choices are tags 0 to 3: follow system, 中文, English,
    // Tiếng Việt.
    QList<QAction*> languageRows() const { return row(12)->menu()->actions(); }
    QAction* quitRow() const { return row(18); }
    // Rereads the file on every call, so it shows the latest write. A missing file or one that is
    // not JSON yields an empty object.
    QJsonObject settings() const { return QJsonDocument::fromJson(readTestFile(settingsPath())).object(); }

    FakePlatform platform;
    ScopedEnv env;
    TavuController controller;
    QList<QUrl> opened;
};

TEST_F(MenuControllerTest, SetupShowsTheIdleIconAndAttachesTheMenu)
{
    // Before setupStatusBar there is no status item, and a rebuild leaves statusMenu null.
    controller.rebuildStatusBarMenu();
    EXPECT_EQ(controller.statusMenu, nullptr);   // nothing to attach to before the item exists

    controller.setupStatusBar();
    EXPECT_TRUE(platform.statusItem->shown);
    EXPECT_FALSE(platform.statusItem->icon.isNull());
    ASSERT_NE(controller.statusMenu, nullptr);
    EXPECT_EQ(platform.statusItem->menu, controller.statusMenu);

    const QList<QAction*> r = rows();
    // 17 action rows plus separators at 13 and 16.
    ASSERT_EQ(r.size(), 19);
    EXPECT_TRUE(r[13]->isSeparator());
    EXPECT_TRUE(r[16]->isSeparator());
    EXPECT_EQ(r[0]->text(), "Quillfen Start annotating / Finish and hand off  Alt+Super+A");
    // The fake platform reports capture as allowed, so this row reads granted. It is informational
    // only and always disabled.
    EXPECT_EQ(r[17]->text(), "Screen recording: granted");
    EXPECT_FALSE(r[17]->isEnabled());
    EXPECT_EQ(quitRow()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(controller.autoMenuItem, r[7]);
    EXPECT_EQ(controller.engineMenuItem, r[8]);
    EXPECT_EQ(controller.runMenuItem, r[9]);
    EXPECT_FALSE(r[9]->isEnabled());
}

TEST_F(MenuControllerTest, EveryRebuildMakesNewRowsAndResetsTheRunRow)
{
    controller.setupStatusBar();
    // QPointer turns null once the old menu is deleted, which is how its disposal is observed
    // below.
    QPointer<QMenu> old = controller.statusMenu;
    // The run row is given a foreign title so the test can show that a rebuild resets it to idle.
    controller.runMenuItem->setText(QStringLiteral("自动修复:运行中"));
    controller.rebuildStatusBarMenu();
    EXPECT_NE(controller.statusMenu, old.data());
    EXPECT_EQ(platform.statusItem->menu, controller.statusMenu);
    EXPECT_EQ(controller.runMenuItem->text(), "Autofix: idle");
    // The old menu is only deleted once deferred-delete events are processed; flushing them here
    // makes the QPointer go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

// Precedence table. The variable wins only as "1" (on) or "0" (off); any other value falls through
// to the file. The file counts only a JSON boolean true, so a string "true", the number 1 and text
// that is not JSON all read as off.
TEST_F(MenuControllerTest, ScreenshotDefaultReadsEnvironmentThenFile)
{
    struct Case { const char* env; const char* file; bool expected; };
    const Case cases[] = {
        {nullptr, nullptr, false},
        {nullptr, "{\"screenshot\":true}", true},
        {nullptr, "{\"screenshot\":false}", false},
        {nullptr, "{\"screenshot\":\"true\"}", false},
        {nullptr, "{\"screenshot\":1}", false},
        {nullptr, "not json", false},
        {"1", "{\"screenshot\":false}", true},
        {"0", "{\"screenshot\":true}", false},
        {"yes", "{\"screenshot\":true}", true},   // other values are passed over
        {"true", nullptr, false},
    };
    for (const Case& c : cases) {
        QFile::remove(settingsPath());
        if (c.file)
            writeTestFile(settingsPath(), c.file);
        ScopedEnv local;
        // Set or explicitly unset on every pass, so a value from the surrounding environment
        // cannot decide a case.
        if (c.env)
            local.set("QUILLFEN_SCREENSHOT", c.env);
        else
            local.unset("QUILLFEN_SCREENSHOT");
        EXPECT_EQ(controller.screenshotDefaultEnabled(), c.expected)
            << (c.env ? c.env : "-") << " / " << (c.file ? c.file : "-");
    }
}

TEST_F(MenuControllerTest, ScreenshotRowFlipsTheStoredDefault)
{
    // The unrelated keys show that flipping the screenshot default keeps the rest of the file.
    writeTestFile(settingsPath(), "{\"mode\":\"local\",\"lang\":\"en\"}");
    controller.setupStatusBar();
    EXPECT_EQ(shotRow()->text(), "Screenshot by default: off");
    shotRow()->trigger();
    EXPECT_EQ(settings().value("screenshot"), QJsonValue(true));
    EXPECT_EQ(settings().value("mode").toString(), "local");
    EXPECT_EQ(shotRow()->text(), "Screenshot by default: on");
    shotRow()->trigger();
    EXPECT_EQ(settings().value("screenshot"), QJsonValue(false));
    EXPECT_EQ(shotRow()->text(), "Screenshot by default: off");
}

TEST_F(MenuControllerTest, ForcedScreenshotKeepsTheRowOnButStillWrites)
{
    // The forced "1" decides the title. The row still flips the stored value (true → false), yet
    // keeps showing on.
    env.set("QUILLFEN_SCREENSHOT", "1");
    controller.setupStatusBar();
    EXPECT_EQ(shotRow()->text(), "Screenshot by default: on");
    shotRow()->trigger();
    EXPECT_EQ(settings().value("screenshot"), QJsonValue(false));
    EXPECT_EQ(shotRow()->text(), "Screenshot by default: on");
}

TEST_F(MenuControllerTest, ChoosingALanguageStoresItAndRetitlesTheMenu)
{
    writeTestFile(settingsPath(), "{\"screenshot\":true}");
    controller.setupStatusBar();
    // With no stored language, tag 0 (follow system) is the checked choice.
    EXPECT_TRUE(languageRows()[0]->isChecked());

    // Picking a language rewrites the file and retitles every row; quit is used as the witness.
    languageRows()[1]->trigger();   // 中文
    EXPECT_EQ(settings().value("lang").toString(), "zh");
    EXPECT_TRUE(settings().value("screenshot").toBool());
    EXPECT_EQ(quitRow()->text(), "退出");
    QList<bool> checks;
    for (QAction* a : languageRows())
        checks << a->isChecked();
    EXPECT_EQ(checks, (QList<bool>{false, true, false, false}));

    languageRows()[3]->trigger();   // Tiếng Việt
    EXPECT_EQ(settings().value("lang").toString(), "vi");
    EXPECT_EQ(quitRow()->text(), "Thoát");

    languageRows()[0]->trigger();   // follow the system
    // Going back to follow system removes the key rather than storing "auto", and keeps other
    // keys.
    EXPECT_FALSE(settings().contains("lang"));
    EXPECT_TRUE(settings().value("screenshot").toBool());
    EXPECT_TRUE(languageRows()[0]->isChecked());
    EXPECT_EQ(quitRow()->text(), "Quit");
}

TEST_F(MenuControllerTest, ForcedLanguageKeepsItsCheckMarkButTheChoiceIsStored)
{
    // A forced English keeps tag 2 checked and the titles English, although zh is what gets
    // written.
    env.set("QUILLFEN_LANG", "en");
    controller.setupStatusBar();
    languageRows()[1]->trigger();
    EXPECT_EQ(settings().value("lang").toString(), "zh");
    QList<bool> checks;
    for (QAction* a : languageRows())
        checks << a->isChecked();
    EXPECT_EQ(checks, (QList<bool>{false, false, true, false}));
    EXPECT_EQ(quitRow()->text(), "Quit");
}

TEST_F(MenuControllerTest, UnknownLanguageValueCountsAsAutomatic)
{
    writeTestFile(settingsPath(), "{\"lang\":\"zh\"}");
    // "fr" is not one of the known choices, so it is stored as automatic, which means the key is
    // dropped.
    controller.pickLanguage(QStringLiteral("fr"));
    EXPECT_FALSE(settings().contains("lang"));
}

TEST_F(MenuControllerTest, AccessibilityRowShowsTrustAtRebuildAndAsksWithoutRebuilding)
{
    controller.setupStatusBar();
    EXPECT_EQ(axRow()->text(), "Accessibility: grant access…");
    QMenu* before = controller.statusMenu;
    // Asking for access calls the platform once and keeps the same menu object. The title is only
    // refreshed at the next rebuild.
    axRow()->trigger();
    EXPECT_EQ(platform.accessibility->requests, 1);
    EXPECT_EQ(controller.statusMenu, before);

    platform.accessibility->isTrusted = true;
    // Both trust and capture permission are read when the menu is built.
    platform.capture->isAllowed = false;
    controller.rebuildStatusBarMenu();
    EXPECT_EQ(axRow()->text(), "Accessibility: granted");
    EXPECT_EQ(row(17)->text(), "Screen recording: needs access");
}

TEST_F(MenuControllerTest, RowsOfOtherPartsCallTheirHooks)
{
    QStringList calls;
    // record makes a hook that appends its name. calls lives until the end of the test, longer
    // than any hook call.
    auto record = [&calls](const char* name) { return [&calls, name] { calls << QString::fromLatin1(name); }; };
    controller.hooks.checkScope = record("scope");
    controller.hooks.recaptureLast = record("verify");
    controller.hooks.exportIssue = record("export");
    controller.hooks.autofixRevertRound = record("revert");
    controller.hooks.openJoinTeamDialog = record("team");
    controller.hooks.teamMenuState = [] { return TeamMenuState{"server", true, "inbox", "lan"}; };
    controller.setupStatusBar();
    EXPECT_EQ(row(14)->text(), "Team connected: inbox (lan)…");
    // Positions 4, 5, 6, 10 and 14 are scope, verify, export, revert and team. The expected list
    // is therefore in trigger order.
    for (int i : {4, 5, 6, 10, 14})
        row(i)->trigger();
    EXPECT_EQ(calls, (QStringList{"scope", "verify", "export", "revert", "team"}));
}

TEST_F(MenuControllerTest, NamesFromSettingsShowTheirAmpersands)
{
    controller.hooks.teamMenuState = [] { return TeamMenuState{"server", true, "R&D", "A&B"}; };
    // Names shown in a menu must have each "&" doubled.
    controller.hooks.agentEngine = [] { return QStringLiteral("x&y"); };
    controller.setupStatusBar();
    // "&&" is how a menu shows one "&" rather than underlining the next letter.
    EXPECT_EQ(row(14)->text(), "Team connected: R&&D (A&&B)…");
    EXPECT_EQ(controller.engineMenuItem->text(), "引擎:x&&y");
    // No toggleEngine hook is set here, so triggering only rebuilds the title from the same engine
    // name.
    controller.engineMenuItem->trigger();
    EXPECT_EQ(controller.engineMenuItem->text(), "引擎:x&&y");
}

TEST_F(MenuControllerTest, AutoModeAndEngineRowsToggleAndRetitle)
{
    bool autoOn = true;
    QString engine = QStringLiteral("claude");
    // The hooks capture the locals by reference. Each toggle changes what the controller reads
    // when it retitles the row.
    controller.hooks.autoModeOn = [&] { return autoOn; };
    controller.hooks.agentEngine = [&] { return engine; };
    controller.hooks.toggleAutoMode = [&] { autoOn = !autoOn; };
    controller.hooks.toggleEngine = [&] { engine = engine == "claude" ? "codex" : "claude"; };
    controller.setupStatusBar();
    EXPECT_EQ(controller.autoMenuItem->text(), "Automatic fix: on");
    EXPECT_EQ(controller.engineMenuItem->text(), "引擎:Claude Code");

    controller.autoMenuItem->trigger();
    EXPECT_FALSE(autoOn);
    EXPECT_EQ(controller.autoMenuItem->text(), "Automatic fix: off");
    controller.engineMenuItem->trigger();
    EXPECT_EQ(engine, "codex");
    EXPECT_EQ(controller.engineMenuItem->text(), "引擎:Codex");
}

TEST_F(MenuControllerTest, RecordRowStartsTheInternalBridgeOnlyWhenItIsNotRunning)
{
    int starts = 0;
    bool running = false;
    controller.hooks.startInternalBridge = [&] { ++starts; running = true; };
    controller.hooks.internalBridgeRunning = [&] { return running; };
    // This port is used in the URL the controller opens.
    controller.hooks.bridgePort = 18763;
    controller.setupStatusBar();

    row(2)->trigger();
    EXPECT_EQ(starts, 1);
    // Opening the page is deferred. qWaitFor runs the event loop until the opener is called.
    EXPECT_TRUE(opened.isEmpty());   // the page opens a moment later, once the bridge had its turn
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("http://127.0.0.1:18763/app/")});

    // The running hook now returns true, so no second start happens, but the page still opens.
    row(2)->trigger();
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return opened.size() == 2; }, 5000));
}

TEST_F(MenuControllerTest, RecordRowWithoutABridgeHelperStillOpensThePage)
{
    // With no bridge hooks set, nothing is started and the page opens on port 8763.
    controller.openRecordWorkbench();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened.first(), QUrl("http://127.0.0.1:8763/app/"));
}
} // namespace

// The rows a user reaches first, triggered through the menu itself rather than by calling the controller.
TEST_F(MenuControllerTest, StartPassUpdateFinishAndQuitRowsWorkThroughTheMenu)
{
    ReleaseServer server;
    // The fake release answers with a version the controller does not treat as newer, so the check
    // ends in the up-to-date alert.
    server.answer(200, "{\"version\":\"0.0.1\"}");
    env.set("QUILLFEN_UPDATE_URL", server.url().toString());
    QList<AlertSpec> alerts;
    // Records every alert and returns 0 without showing anything.
    setAlertPresenter([&alerts](const AlertSpec& a) {
        alerts.append(a);
        return 0;
    });
    QList<int> exits;
    // Quitting records the status here instead of ending the test process.
    controller.exitProcess = [&exits](int status) { exits << status; };
    controller.setupStatusBar();
    // Finds a row by its catalogue title in the current language; returns nullptr when none
    // matches.
    auto rowTitled = [this](const QString& key) -> QAction* {
        for (QAction* a : rows())
            if (a->text().contains(quillfenText(key)))
                return a;
        return nullptr;
    };

    // Row 0 toggles: this trigger starts a session and opens the overlay, and the next one
    // finishes it.
    row(0)->trigger();
    ASSERT_NE(controller.overlay, nullptr);
    QAction* pass = rowTitled(QStringLiteral("menu.pass"));
    ASSERT_NE(pass, nullptr);
    pass->trigger();
    EXPECT_TRUE(controller.passSticky);
    EXPECT_TRUE(platform.overlay->clickThrough(controller.overlay));
    row(0)->trigger();   // finish: the session is written and the overlay goes
    // Finishing is asynchronous. The overlay pointer is cleared only after the session has been
    // written.
    EXPECT_TRUE(QTest::qWaitFor([this] { return controller.overlay == nullptr; }, 20000));
    // Exactly one note file per finished session.
    EXPECT_EQ(QDir(controller.outputRoot + "/notes").entryList({"tavu-*.json"}, QDir::Files).size(), 1);

    QAction* update = rowTitled(QStringLiteral("menu.update"));
    ASSERT_NE(update, nullptr);
    update->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&alerts] { return !alerts.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.value(0).message, QStringLiteral("You are up to date"));
    EXPECT_EQ(server.requests().size(), 1);

    quitRow()->trigger();
    EXPECT_EQ(exits, QList<int>{0});
    // Detaches the presenter before alerts, which it captures, goes out of scope.
    setAlertPresenter(nullptr);
}
