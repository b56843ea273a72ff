/*
 * Runs join and leave against the desktop secret service by installing LinuxCredentialStore into
 * the Platform singleton. Invitations are saved through saveTeamSettings and the token is read
 * back through storedTeamToken and syncChoice. Any earlier token is removed first, so the results
 * do not depend on a previous run.
 */
#include "app/TeamSettings.h"
#include "app/TeamToken.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxCredentialStore.h"
#include "support/TestEnv.h"
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Join and leave against the private desktop's real keyring.
TEST(TeamKeyring, JoinAndLeaveThroughTheSecretService)
{
    Platform::instance().credentialStore = std::make_unique<LinuxCredentialStore>();
    QFile::remove(settingsPath());
    removeTeamToken();

    // The token holds a non-ASCII letter, so the round trip through the keyring also checks text
    // encoding.
    const TeamInvitePayload payload{QStringLiteral("https://team.example"), QStringLiteral("tök-42"),
                                    QStringLiteral("web"), QStringLiteral("Ana"), QStringLiteral("lead")};
    ASSERT_EQ(saveTeamSettings(payload), TeamSaveResult::Saved);
    EXPECT_EQ(storedTeamToken(), QStringLiteral("tök-42"));
    const QByteArray file = readTestFile(settingsPath());
    // The token's digits must not appear anywhere in the written settings file.
    EXPECT_FALSE(file.contains("42"));
    EXPECT_EQ(QJsonDocument::fromJson(file).object().value("token"), "");
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).token, QStringLiteral("tök-42"));

    // A second join replaces the item.
    TeamInvitePayload other = payload;
    other.token = QStringLiteral("second");
    ASSERT_EQ(saveTeamSettings(other), TeamSaveResult::Saved);
    EXPECT_EQ(storedTeamToken(), QStringLiteral("second"));

    ASSERT_EQ(saveTeamSettings(std::nullopt), TeamSaveResult::Saved);
    EXPECT_FALSE(storedTeamToken());
    EXPECT_EQ(syncChoice(TeamTokenRead::FromStore).mode, "local");
    // Leaving twice is no failure: nothing was stored.
    EXPECT_EQ(saveTeamSettings(std::nullopt), TeamSaveResult::Saved);
    // Drops the real store again so later tests in the same process do not use it.
    Platform::instance().credentialStore.reset();
}
} // namespace
