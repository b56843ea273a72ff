/*
 * Runs the controller's update check end to end against a loopback release server. The alert
 * presenter and the URL opener are swapped for recorders, so no window opens and no browser
 * starts. SetUp points QUILLFEN_UPDATE_URL at the server and fixes the language to English, so the
 * expected texts are the English ones. Each test queues the server's answer, sets which button
 * index the fake presenter returns, and then reads the recorded alerts and opened URLs. TearDown
 * clears both seams and the language override so later tests get the defaults back.
 */
#include "app/AlertSeam.h"
#include "app/TavuController.h"
#include "app/UpdateCheck.h"
#include "app/UrlOpener.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "fakes/ReleaseServer.h"
#include "support/TestEnv.h"
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// The check against a releases endpoint on loopback; alerts are answered by pressing `press`.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes saved settings so that a language stored there cannot override the English set
        // on the next line.
        QFile::remove(settingsPath());
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});
        setAlertPresenter([this](const AlertSpec& a) {
            alerts.append(a);
            // The returned index stands for the pressed button: 0 is the first button, and -1 is a
            // close without any button.
            return press;
        });
        setUrlOpener([this](const QUrl& u) { opened.append(u); });
        env.set("QUILLFEN_UPDATE_URL", server.url().toString());
    }
    void TearDown() override
    {
        setAlertPresenter(nullptr);
        setUrlOpener(nullptr);
        quillfenSetSystemLanguages(std::nullopt);
    }
    // Runs one check and waits for its alert.
    AlertSpec check()
    {
        controller.checkForUpdates();
        // Waits up to 20 s because the reply comes over a real socket; if no alert came, value(0)
        // yields an empty spec, so the comparisons fail instead of crashing.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !alerts.isEmpty(); }, 20000));
        return alerts.value(0);
    }

    FakePlatform platform;
    ScopedEnv env;
    ReleaseServer server;
    TavuController controller;
    QList<AlertSpec> alerts;
    QList<QUrl> opened;
    int press = 0;
    // Read once per test, so the expected texts use the same version string the controller
    // reports.
    const QString running = runningVersion();
    const QStringList ok{QStringLiteral("OK")};
    const QUrl download = QUrl(QStringLiteral(QUILLFEN_DEFAULT_DOWNLOAD_URL));
};

TEST_F(UpdateCheckTest, SendsOneGetWithTheProgramsUserAgent)
{
    server.answer(200, "{\"version\":\"0.0.1\"}");
    check();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/api/releases");
    // The user agent is the program name and platform followed by the running version, e.g.
    // Quillfen-linux/1.2.0 when running is 1.2.0.
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Quillfen-linux/" + running.toUtf8());
}

TEST_F(UpdateCheckTest, NewerWithChecksumOpensTheDownloadPageOnTheFirstButton)
{
    server.answer(200, "{\"version\":\"v99.0.0\",\"files\":{\"linux\":{\"sha256\":"
                       "\"aaaabbbbccccddddeeeeffff0000111122223333444455556666777788889999\"}}}");
    const AlertSpec a = check();
    EXPECT_EQ(a, (AlertSpec{"A new version is available v99.0.0",
                            "v" + running + " → v99.0.0\nSHA-256: aaaabbbbccccdddd…", {"Download", "Later"}}));
    // press stays 0, which is Download, so the download page is opened exactly once.
    EXPECT_EQ(opened, QList<QUrl>{download});
}

TEST_F(UpdateCheckTest, NewerWithoutChecksumAndLaterOpensNothing)
{
    server.answer(200, "{\"version\":\"99.1\"}");
    press = 1;
    const AlertSpec a = check();
    EXPECT_EQ(a, (AlertSpec{"A new version is available v99.1", "v" + running + " → v99.1", {"Download", "Later"}}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, ClosingTheNewerAlertWithoutAButtonOpensNothing)
{
    server.answer(200, "{\"version\":\"99.1\"}");
    // -1 closes the alert without any button, which counts the same as Later.
    press = -1;
    check();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, SameVersionIsLatestWhateverTheStatus)
{
    // The status line is not looked at: a document that reads is an answer.
    server.answer(404, "{\"version\":\"v" + running.toUtf8() + "\"}");
    const AlertSpec a = check();
    // Even with a 404 status, a body whose version equals the running one gives the up-to-date
    // alert.
    EXPECT_EQ(a, (AlertSpec{"You are up to date", "v" + running + " (latest: v" + running + ")", ok}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, BodyThatIsNotAnObjectFails)
{
    server.answer(200, "[{\"version\":\"99\"}]");
    EXPECT_EQ(check(), (AlertSpec{"Could not check for updates", "v" + running, ok}));
}

TEST_F(UpdateCheckTest, EmptyVersionFails)
{
    server.answer(200, "{\"version\":\"\",\"files\":{\"linux\":{\"sha256\":\"ab\"}}}");
    EXPECT_EQ(check(), (AlertSpec{"Could not check for updates", "v" + running, ok}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckTest, ConnectionRefusedNamesTheError)
{
    // closedPort gives a loopback port with nothing listening, so the connect fails; the error
    // text comes first and the running version follows in brackets.
    env.set("QUILLFEN_UPDATE_URL", QStringLiteral("http://127.0.0.1:%1/api/releases").arg(ReleaseServer::closedPort()));
    const AlertSpec a = check();
    EXPECT_EQ(a.message, "Could not check for updates");
    EXPECT_EQ(a.buttons, ok);
    EXPECT_EQ(a.informative, "Connection refused\n(v" + running + ")");
}

TEST_F(UpdateCheckTest, SilentEndpointTimesOut)
{
    server.neverAnswer();
    // A short timeout keeps the test quick; the single request seen afterwards shows that a
    // timed-out check is not retried.
    controller.updateTimeoutMs = 300;
    const AlertSpec a = check();
    EXPECT_EQ(a, (AlertSpec{"Could not check for updates", "The request timed out.\n(v" + running + ")", ok}));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(UpdateCheckTest, AddressThatIsNotAUrlDoesNothing)
{
    env.set("QUILLFEN_UPDATE_URL", "not a url");
    controller.checkForUpdates();
    // Nothing is expected, so there is no alert to wait for; 100 ms gives any request or alert
    // time to show up before the checks.
    QTest::qWait(100);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}
} // namespace
