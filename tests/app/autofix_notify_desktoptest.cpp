// A finished autofix round tells the user through the desktop's notification server, the agent's words as
// plain text.
#include "NotificationHistory.h"
#include "agent/AutofixFixture.h"
#include "agent/AutofixRun.h"
#include "app/ControllerWiring.h"
#include "app/TavuController.h"
#include "fakes/FakePlatform.h"
#include "platform/linux/LinuxNotifier.h"
#include <QWidget>

namespace {
using notificationtest::shownByUs;

class AutofixNotifyTest : public AutofixFixture {};
} // namespace

TEST_F(AutofixNotifyTest, ADoneRoundReachesTheNotificationServer)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the private desktop's session bus (tools/desktop --notifications)";
    FakePlatform platform;
    // The real notifier replaces the fake platform's, so the finished round reaches the desktop's
    // notification server over the session bus.
    Platform::instance().notifier = std::make_unique<LinuxNotifier>();
    TavuController controller;
    wireController(controller);
    controller.hooks.handoffCommand = [] { return std::optional(helper()); };
    plan(QJsonObject{{"write", QJsonObject{{"src/app.py", "size = 14\n"}}}, {"summary_en", "Made <b>Save</b> bigger & clearer"}});

    controller.hooks.startAutoFixAfterSend(note(twoPins()), noteFile, readTestFile(noteFile));
    ASSERT_TRUE(controller.autofixRun->watching());
    ASSERT_TRUE(waitUntil([&] { return !controller.autofixRun->watching(); }));
    QList<QPair<QString, QString>> shown;
    // shownByUs closes what is on screen so it can read the history, and it is polled because the
    // notification arrives a little after the run stops watching.
    ASSERT_TRUE(waitUntil([&] {
        shown = shownByUs();
        return !shown.isEmpty();
    }));
    EXPECT_EQ(shown.first().first, QStringLiteral("自动修复完成"));
    // The markup in the summary comes back escaped, so the server shows it as literal text rather
    // than bold.
    EXPECT_EQ(shown.first().second, QStringLiteral("Made &lt;b&gt;Save&lt;/b&gt; bigger &amp; clearer"));
    // Deletes the verify window the round opened, so that it does not outlive the test.
    delete controller.verifyWindow.data();
}
