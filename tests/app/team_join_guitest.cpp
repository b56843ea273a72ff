/*
 * GUI-level tests of the join-team dialog driven through TeamSync, with the clipboard, text prompt
 * and alert presenters replaced by fixture hooks that record each spec and answer with a chosen
 * button. They check what a join writes: the token goes to the credential store under storeKey,
 * while settings.json keeps only an emptied token field and mode 0600. They also check what
 * leaving clears, how save failures are reported, and that syncChoice consults the store only when
 * server mode needs a token. menuChanged is counted to confirm one menu rebuild per successful
 * join or leave.
 */
#include "app/ClipboardText.h"
#include "app/TavuController.h"
#include "app/TeamSettings.h"
#include "app/TeamSync.h"
#include "app/TextPromptSeam.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QString tokenFor(const QJsonObject& o)
{
    return QStringLiteral("PXT1.")
           + QString::fromLatin1(QJsonDocument(o).toJson(QJsonDocument::Compact)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

const QString invite = tokenFor(
    {{"url", "https://team.example/"}, {"token", "s3cret"}, {"project", "web"}, {"name", "Ana"}, {"role", "lead"}});
// Key under which the tests expect the team token in the fake credential store.
const QString storeKey = QStringLiteral("Quillfen team server/team-token");

class TeamJoinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both calls are needed because one test turns the settings path into a directory to make
        // writing fail, and QFile::remove does not delete a directory.
        QFile::remove(settingsPath());
        QDir(settingsPath()).removeRecursively();
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});
        setClipboardReader([this] { return clipboard; });
        // Records the prompt and answers with answerButton; when answerText is unset the field
        // comes back as it opened, which is the clipboard invite when one was found.
        setTextPromptPresenter([this](const TextPromptSpec& spec) {
            prompts.append(spec);
            return TextPromptAnswer{answerButton, answerText.value_or(spec.text)};
        });
        setAlertPresenter([this](const AlertSpec& spec) {
            alerts.append(spec);
            // Every alert is answered with its first button.
            return 0;
        });
        team.menuChanged = [this] { ++menuRebuilds; };
    }
    void TearDown() override
    {
        setClipboardReader(nullptr);
        setTextPromptPresenter(nullptr);
        setAlertPresenter(nullptr);
        quillfenSetSystemLanguages(std::nullopt);
    }
    QJsonObject settings() const { return QJsonDocument::fromJson(readTestFile(settingsPath())).object(); }
    // Shortcut for a successful join: the invite is on the clipboard, and button 0 (Connect)
    // accepts the prefilled field.
    void join()
    {
        clipboard = invite;
        answerButton = 0;
        team.openJoinTeamDialog();
    }

    FakePlatform platform;
    ScopedEnv env;
    TeamSync team;
    QString clipboard;
    // Defaults to 1, Cancel, so a dialog opened without choosing a button changes nothing.
    int answerButton = 1;
    std::optional<QString> answerText;   // none: leave the field as it opened
    QList<TextPromptSpec> prompts;
    QList<AlertSpec> alerts;
    int menuRebuilds = 0;
};

TEST_F(TeamJoinTest, JoinKeepsTheTokenInTheStoreOnly)
{
    // Starts from a file holding a legacy token and another project, so the test shows a join
    // replaces both while keeping unrelated keys such as lang and share_dir.
    writeTestFile(settingsPath(), R"({"lang":"en","share_dir":"/srv/x","token":"legacy","project":"old"})");
    // The invite sits inside a link embedded in prose, yet the prompt is expected to prefill the
    // bare token.
    clipboard = QStringLiteral("Here is your link: quillfen://join?code=") + invite + QStringLiteral(" welcome");
    answerButton = 0;
    team.openJoinTeamDialog();

    ASSERT_EQ(prompts.size(), 1);
    const TextPromptSpec& p = prompts[0];
    EXPECT_EQ(p.alert.message, "Team sharing");
    EXPECT_EQ(p.alert.informative, "Local only (not shared)\nPaste the team invitation token:\n\n"
                                   "\u2713 An invitation was read from the clipboard.");
    EXPECT_EQ(p.alert.buttons, (QStringList{"Connect", "Cancel"}));
    EXPECT_EQ(p.placeholder, "PXT1....");
    EXPECT_EQ(p.text, invite);

    // The secret is only in the store; the file keeps token as an empty string and the invite's
    // url without its trailing slash.
    EXPECT_EQ(platform.credentials->secrets.value(storeKey), "s3cret");
    const QJsonObject s = settings();
    EXPECT_EQ(s, QJsonObject({{"lang", "en"}, {"share_dir", "/srv/x"}, {"mode", "server"},
                              {"server_url", "https://team.example"}, {"token", ""}, {"project", "web"},
                              {"team_member", "Ana"}, {"team_role", "lead"}}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &st), 0);
    // Only the owner read and write bits may be set on the settings file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(menuRebuilds, 1);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], (AlertSpec{"Joined the team", "https://team.example\nweb \u00b7 Ana (lead)", {"OK"}}));

    const SyncChoice withToken = syncChoice(TeamTokenRead::FromStore);
    EXPECT_EQ(withToken.mode, "server");
    EXPECT_EQ(withToken.hosts, QStringList{"https://team.example"});
    EXPECT_EQ(withToken.token, "s3cret");
    EXPECT_EQ(savedTeamMember(), "Ana");
}

TEST_F(TeamJoinTest, LeaveClearsTheConnectionAndKeepsTheProject)
{
    join();
    prompts.clear();
    alerts.clear();
    clipboard.clear();
    // Button 2 is Disconnect, which is offered only while connected; the field opens empty because
    // the clipboard was cleared.
    answerButton = 2;
    team.openJoinTeamDialog();

    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].alert.informative,
              "Team connected: https://team.example \u00b7 web (Ana)\nPaste the team invitation token:");
    EXPECT_EQ(prompts[0].alert.buttons, (QStringList{"Connect", "Cancel", "Disconnect"}));
    EXPECT_EQ(prompts[0].text, "");

    // The store entry is deleted and mode drops to local, and member and role are emptied along
    // with server_url.
    EXPECT_FALSE(platform.credentials->secrets.contains(storeKey));
    EXPECT_EQ(settings(), QJsonObject({{"mode", "local"}, {"server_url", ""}, {"token", ""}, {"project", "web"},
                                       {"team_member", ""}, {"team_role", ""}}));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], (AlertSpec{"Team sharing", "You left the team", {"OK"}}));
    EXPECT_EQ(menuRebuilds, 2);
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).mode, "local");
}

TEST_F(TeamJoinTest, NothingIsStoredWithoutAUsableInvitation)
{
    writeTestFile(settingsPath(), R"({"lang":"en"})");
    const struct {
        int button;
        const char* text;
        bool badAlert;
    } cases[] = {
        {0, "no token here", true},
        {0, "PXT1.abcdefghijkl", true},   // looks like one, decodes to nothing usable
        {1, "", false},                   // cancel, with the field filled from the clipboard
        {-1, "", false},                  // closed
        {2, "", false},                   // no disconnect button while not connected
    };
    for (const auto& c : cases) {
        alerts.clear();
        clipboard = invite;
        answerButton = c.button;
        // An empty case text leaves the field as prefilled with the invite, so cancel, close and
        // the missing disconnect are all tried with a usable invitation present.
        answerText = QString::fromUtf8(c.text).isEmpty() ? std::nullopt : std::optional(QString::fromUtf8(c.text));
        team.openJoinTeamDialog();
        EXPECT_EQ(settings(), QJsonObject({{"lang", "en"}})) << c.text;
        EXPECT_TRUE(platform.credentials->secrets.isEmpty()) << c.text;
        EXPECT_EQ(alerts.size(), c.badAlert ? 1 : 0) << c.text;
        if (c.badAlert && !alerts.isEmpty()) {
            EXPECT_EQ(alerts[0], (AlertSpec{"Invalid invitation",
                                            "Check that the token is complete and starts with PXT1.", {"OK"}}));
        }
    }
    EXPECT_EQ(menuRebuilds, 0);
}

TEST_F(TeamJoinTest, AFailedSaveIsReportedNotCelebrated)
{
    // The keyring refuses: the earlier connection stays as it was.
    writeTestFile(settingsPath(), R"({"mode":"server","server_url":"http://old","token":"legacy"})");
    // Makes the fake store refuse, so the save fails and the settings file must stay exactly as
    // written above.
    platform.credentials->broken = true;
    join();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0], (AlertSpec{"Could not save the team connection",
                                    "The system keyring did not answer. Unlock it and try again.", {"OK"}}));
    EXPECT_EQ(settings(), QJsonObject({{"mode", "server"}, {"server_url", "http://old"}, {"token", "legacy"}}));
    // The legacy token keeps working while the store cannot answer.
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "legacy");

    // settings.json cannot be written.
    platform.credentials->broken = false;
    QFile::remove(settingsPath());
    // A directory at the settings path makes the file write fail while the store works again.
    QDir().mkpath(settingsPath());
    alerts.clear();
    join();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, "Could not save the team connection");
    EXPECT_EQ(alerts[0].informative, "settings.json in the Quillfen folder could not be written.");
}

TEST_F(TeamJoinTest, LegacyFileTokenIsUsedOnlyWhileTheStoreHoldsNone)
{
    writeTestFile(settingsPath(), R"({"mode":"server","server_url":"http://a","token":"legacy"})");
    // Token precedence: a store entry overrides the file's legacy token, and the environment
    // variable overrides both.
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "legacy");
    platform.credentials->secrets.insert(storeKey, "stored");
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "stored");
    env.set("QUILLFEN_TEAM_TOKEN", "from-env");
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "from-env");
}

TEST_F(TeamJoinTest, OnlyAServerRequestWaitsForTheStore)
{
    writeTestFile(settingsPath(), R"({"mode":"server","server_url":"http://127.0.0.1:9","project":"p"})");
    platform.credentials->secrets.insert(storeKey, "stored");
    // None of these three calls should need a token, so the store read counter must stay at zero.
    team.teamMenuState();
    team.syncProject();
    team.openJoinTeamDialog();   // cancelled
    EXPECT_EQ(platform.credentials->reads, 0);
    // Skip returns an empty token without consulting the store, even in server mode.
    EXPECT_EQ(syncChoice(TeamTokenRead::Skip).token, "");

    const QString share = QDir(testRoot()).filePath(QStringLiteral("store-reads-share"));
    writeTestFile(settingsPath(), QStringLiteral(R"({"share_dir":"%1"})").arg(share).toUtf8());
    // A folder-mode report with no project set lands in the share's inbox project and still reads
    // nothing from the store.
    team.reportToTeam({}, "{}", QStringLiteral("/tmp/n.json"), std::nullopt);
    // reportToTeam works in the background; qWaitFor spins the event loop until no run remains.
    EXPECT_TRUE(QTest::qWaitFor([this] { return team.runsInFlight() == 0; }));
    EXPECT_TRUE(QFile::exists(share + QStringLiteral("/projects/inbox/notes/n.json")));
    EXPECT_EQ(platform.credentials->reads, 0);
    // Without server mode, FromStore also leaves the store unread.
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "");
    EXPECT_EQ(platform.credentials->reads, 0);

    writeTestFile(settingsPath(), R"({"mode":"server","server_url":"http://127.0.0.1:9"})");
    // Only server mode with a server url costs a store read, exactly one.
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, "stored");
    EXPECT_EQ(platform.credentials->reads, 1);
}

TEST_F(TeamJoinTest, TheTeamRowFollowsAJoin)
{
    TavuController controller;
    controller.hooks.teamMenuState = [this] { return team.teamMenuState(); };
    // Routing menuChanged to the controller makes a join rebuild the real status menu.
    team.menuChanged = [&controller] { controller.rebuildStatusBarMenu(); };
    controller.setupStatusBar();
    // Finds the team row by the substring 'eam', which matches both 'Join team' and 'Team
    // connected'.
    auto teamRow = [&controller] {
        for (QAction* a : controller.statusMenu->actions())
            if (a->text().contains(QStringLiteral("eam")))
                return a->text();
        return QString();
    };
    EXPECT_EQ(teamRow(), "Join team…");
    join();
    EXPECT_EQ(teamRow(), "Team connected: web (Ana)…");
}
} // namespace
