/*
 * Checks updateVerdict, the step that turns a release reply and the running version into the alert
 * to show and into whether Download should open the page. It also checks the helpers that give the
 * endpoint, the download page and the running version. Replies are built directly, so no network
 * is involved; an UpdateReply carries either an error text or a body. SetUp removes the settings
 * and fixes the language to English so the expected texts hold, and one test writes a language
 * into the settings to see the texts change.
 */
#include "app/UpdateCheck.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {
class UpdateVerdictTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(settingsPath());
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});
    }
    void TearDown() override { quillfenSetSystemLanguages(std::nullopt); }
    static UpdateVerdict verdictFor(const QByteArray& body, const QString& running = QStringLiteral("1.2.0"))
    {
        // A nullopt error means the request went through, so only the body is judged.
        return updateVerdict(UpdateReply{std::nullopt, body}, running);
    }
    const QStringList ok{QStringLiteral("OK")};
    // Sixty-four hex digits, the length of a SHA-256 checksum, so the cut to 16 digits can be
    // seen.
    const QString sha64 = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
};

TEST_F(UpdateVerdictTest, RequestFailureNamesTheErrorAndTheRunningVersion)
{
    // With an error set, the body is not read, and the informative text puts the error above the
    // bracketed running version.
    const UpdateVerdict v = updateVerdict(UpdateReply{QStringLiteral("Connection refused"), {}}, "1.2.0");
    EXPECT_EQ(v.alert, (AlertSpec{"Could not check for updates", "Connection refused\n(v1.2.0)", ok}));
    EXPECT_FALSE(v.offersDownload);
}

TEST_F(UpdateVerdictTest, DocumentsWithoutAUsableVersionFail)
{
    // None of these is a top-level object with a non-empty string version: empty, not JSON, an
    // array, a bare string, no key, an empty string, a number, null.
    const QByteArray bodies[] = {
        "",
        "not json",
        "[\"2.0.0\"]",
        "\"2.0.0\"",
        "{}",
        "{\"version\":\"\"}",
        "{\"version\":2}",
        "{\"version\":null}",
    };
    for (const QByteArray& body : bodies) {
        const UpdateVerdict v = verdictFor(body);
        // A failed document shows only the running version, while a request failure also names the
        // error.
        EXPECT_EQ(v.alert, (AlertSpec{"Could not check for updates", "v1.2.0", ok})) << body.constData();
        EXPECT_FALSE(v.offersDownload);
    }
}

TEST_F(UpdateVerdictTest, SameOrOlderVersionIsLatest)
{
    struct Case { const char* remote; const char* info; };
    // 1.2 compares equal to 1.2.0 yet is shown as sent, and blank text has no numbers, so it is
    // not newer and appears unchanged after the v.
    const Case cases[] = {
        {"1.2.0", "v1.2.0 (latest: v1.2.0)"},
        {"v1.2.0", "v1.2.0 (latest: v1.2.0)"},   // one "v", also when the server writes it
        {"1.2", "v1.2.0 (latest: v1.2)"},
        {"1.1.9", "v1.2.0 (latest: v1.1.9)"},
        {"   ", "v1.2.0 (latest: v   )"},
    };
    for (const Case& c : cases) {
        const QByteArray body = "{\"version\":\"" + QByteArray(c.remote) + "\"}";
        const UpdateVerdict v = verdictFor(body);
        EXPECT_EQ(v.alert, (AlertSpec{"You are up to date", QString::fromUtf8(c.info), ok})) << c.remote;
        EXPECT_FALSE(v.offersDownload);
    }
}

TEST_F(UpdateVerdictTest, NewerVersionOffersTheDownloadWithTheChecksum)
{
    struct Case { QByteArray files; QString shaLine; };
    // The linux entry's text sha256 wins; otherwise another entry's text value is used; otherwise
    // no line is added. A non-text value counts as missing, and short values are kept whole before
    // the ellipsis, so abc becomes abc….
    const Case cases[] = {
        {"", ""},
        {",\"files\":{}", ""},
        {",\"files\":{\"mac\":{\"sha256\":\"" + sha64.toUtf8() + "\"}}", "\nSHA-256: 0123456789abcdef…"},
        // this platform's entry wins over the other one
        {",\"files\":{\"mac\":{\"sha256\":\"" + sha64.toUtf8() + "\"},\"linux\":{\"sha256\":\"fedcba9876543210ffff\"}}",
         "\nSHA-256: fedcba9876543210…"},
        // an entry without a text checksum falls back
        {",\"files\":{\"linux\":{\"sha256\":7},\"mac\":{\"sha256\":\"abc\"}}", "\nSHA-256: abc…"},
        {",\"files\":{\"linux\":{},\"mac\":{}}", ""},
        {",\"files\":\"none\"", ""},
    };
    for (const Case& c : cases) {
        // The -beta suffix is dropped for comparing, so 1.3.0 beats 1.2.0, but the texts show the
        // version as sent.
        const UpdateVerdict v = verdictFor("{\"version\":\"v1.3.0-beta\"" + c.files + "}");
        EXPECT_EQ(v.alert, (AlertSpec{"A new version is available v1.3.0-beta", "v1.2.0 → v1.3.0-beta" + c.shaLine,
                                      {"Download", "Later"}}))
            << c.files.constData();
        EXPECT_TRUE(v.offersDownload);
    }
}

TEST_F(UpdateVerdictTest, TextsFollowTheLanguage)
{
    // The lang value in settings takes precedence over the system languages set in SetUp.
    updateSettings([](QJsonObject& s) { s.insert("lang", "vi"); });
    const UpdateVerdict v = verdictFor("{\"version\":\"9\"}");
    EXPECT_EQ(v.alert.message, "Có phiên bản mới v9");
    EXPECT_EQ(v.alert.buttons, (QStringList{"Tải xuống", "Để sau"}));
}

TEST(UpdateAddresses, EnvironmentOverridesTheBuiltInReleasesAddress)
{
    ScopedEnv env;
    env.unset("QUILLFEN_UPDATE_URL");
    // With the variable unset, the built-in address is used, and it must parse.
    EXPECT_EQ(updateEndpoint(), parseAddress(QStringLiteral(QUILLFEN_DEFAULT_UPDATE_URL)));
    ASSERT_TRUE(updateEndpoint().has_value());
    env.set("QUILLFEN_UPDATE_URL", "http://127.0.0.1:9/api/releases");
    EXPECT_EQ(updateEndpoint(), QUrl("http://127.0.0.1:9/api/releases"));
    // A phrase, a bare file name and a host containing a space each give no endpoint.
    for (const char* bad : {"not a url", "releases.json", "http://exa mple.com/"}) {
        env.set("QUILLFEN_UPDATE_URL", bad);
        EXPECT_FALSE(updateEndpoint().has_value()) << bad;
    }
    EXPECT_EQ(downloadPage(), QUrl(QStringLiteral(QUILLFEN_DEFAULT_DOWNLOAD_URL)));
}

TEST(UpdateAddresses, RunningVersionIsTheBuildVersion)
{
    EXPECT_EQ(runningVersion(), QStringLiteral(QUILLFEN_VERSION));
    EXPECT_FALSE(runningVersion().isEmpty());
}
} // namespace
