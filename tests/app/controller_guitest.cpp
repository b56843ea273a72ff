// The controller's construction, launch, hot keys, frontmost-application tracking and scripted session.
#include "app/StderrCapture.h"
#include "app/controller_recording.h"
#include "canvas/AnnotationWindow.h"
#include "core/Home.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each test gets a fresh FakePlatform, whose fake hot keys, displays, active application and
// overlay the tests drive and inspect.
class ControllerTest : public ::testing::Test {
protected:
    FakePlatform platform;
};

// bundleId is the lowercased name, so every fake application has all three fields filled.
RunningApp app(qint64 pid, const QString& name)
{
    RunningApp a;
    a.pid = pid;
    a.name = name;
    a.bundleId = name.toLower();
    return a;
}

} // namespace

TEST(ControllerOutputRoot, ComesFromTheEnvironmentInsideHome)
{
    const QString home = QDir::homePath();
    struct Case {
        const char* name;
        std::optional<QString> quillfen;
        std::optional<QString> tavu;
        QString expected;
    };
    // QUILLFEN_OUTPUT_DIR is used first, then TAVU_OUTPUT_DIR; an empty value counts as unset. The
    // chosen value is always placed under home, even a leading / or ~. With neither set, the root
    // is quillfenHome(). Constructing the controller also creates the notes and shots folders.
    const QList<Case> cases = {
        {"relative key", QStringLiteral("work/out"), std::nullopt, home + "/work/out"},
        {"absolute key stays in home", QStringLiteral("/tmp/x"), std::nullopt, home + "/tmp/x"},
        {"tilde is not expanded", QStringLiteral("~/x"), std::nullopt, home + "/~/x"},
        {"key wins over TAVU", QStringLiteral("a"), QStringLiteral("b"), home + "/a"},
        {"TAVU when key unset", std::nullopt, QStringLiteral("notes-here"), home + "/notes-here"},
        {"empty key falls to TAVU", QString(), QStringLiteral("t"), home + "/t"},
        {"empty TAVU gives program home", std::nullopt, QString(), quillfenHome()},
        {"nothing set gives program home", std::nullopt, std::nullopt, quillfenHome()},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        // Both variables are set or unset on every pass, so no case inherits a value from the case
        // before it.
        if (c.quillfen)
            env.set("QUILLFEN_OUTPUT_DIR", *c.quillfen);
        else
            env.unset("QUILLFEN_OUTPUT_DIR");
        if (c.tavu)
            env.set("TAVU_OUTPUT_DIR", *c.tavu);
        else
            env.unset("TAVU_OUTPUT_DIR");
        TavuController controller;
        EXPECT_EQ(controller.outputRoot, c.expected) << c.name;
        EXPECT_TRUE(QFileInfo(c.expected + "/notes").isDir()) << c.name;
        EXPECT_TRUE(QFileInfo(c.expected + "/shots").isDir()) << c.name;
    }
}

TEST(ControllerOutputRoot, UncreatableFoldersAreIgnored)
{
    ScopedEnv env;
    // A file named blocked stands where the folder would go, so the subfolders cannot be made. The
    // root is still taken as named; only its subfolders are missing.
    writeTestFile(QDir::homePath() + "/blocked", "a file, not a folder");
    env.set("QUILLFEN_OUTPUT_DIR", QStringLiteral("blocked"));
    TavuController controller;
    EXPECT_EQ(controller.outputRoot, QDir::homePath() + "/blocked");
    EXPECT_FALSE(QFileInfo(controller.outputRoot + "/notes").exists());
}

TEST_F(ControllerTest, LaunchWiresHotKeysFrontmostAndBridge)
{
    // The active application is set before launch, because launch records it as lastApp.
    platform.activeApp->current = app(4242, QStringLiteral("Editor"));
    RecordingController controller;
    QStringList order;
    std::function<void(const QList<TrackPosition>&)> onTrack;
    // The hooks log their calls so the test can check that the bridge starts before the track
    // callback is installed.
    controller.hooks.bridgeStart = [&] { order << "bridge start"; };
    controller.hooks.bridgeSetOnTrack = [&](auto callback) {
        order << "on track";
        onTrack = callback;
    };
    // StderrCapture collects what launch writes to standard error.
    StderrCapture err;
    controller.applicationDidFinishLaunching();
    const QString log = err.text();

    EXPECT_EQ(order, QStringList({"bridge start", "on track"}));
    EXPECT_TRUE(log.contains("the companion helper script handoff.py was not found")) << log.toStdString();
    EXPECT_TRUE(log.contains("press Alt+Super+A to start a session")) << log.toStdString();
    // Id 1 is the session key and id 2 the pass key, both on Alt+Super.
    ASSERT_EQ(platform.hotKeys->registered.size(), 2);
    EXPECT_EQ(platform.hotKeys->registered[0].id, 1);
    EXPECT_EQ(platform.hotKeys->registered[0].key, Qt::Key_A);
    EXPECT_EQ(platform.hotKeys->registered[0].modifiers, Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(platform.hotKeys->registered[1].id, 2);
    EXPECT_EQ(platform.hotKeys->registered[1].key, Qt::Key_P);
    EXPECT_EQ(platform.hotKeys->registered[1].modifiers, Qt::AltModifier | Qt::MetaModifier);
    ASSERT_TRUE(controller.lastApp.has_value());
    EXPECT_EQ(controller.lastApp->pid, 4242);

    // Tracked positions reach the canvas only while a session is open.
    ASSERT_TRUE(onTrack);
    const QList<TrackPosition> positions{
        QJsonObject{{"ok", true}, {"id", 1}, {"screenX", 50}, {"screenY", 60}}};
    // With no session open, this call has no canvas to move anything on.
    onTrack(positions);
    controller.begin();
    ASSERT_NE(controller.canvas(), nullptr);
    controller.canvas()->items = {PinRecord(1, 0, 0, QString())};
    // The pin with id 1 moves to screen point 50, 60, stored as 100, 120 at the fake screen's
    // scale of 2.
    onTrack(positions);
    const auto& pin = std::get<PinRecord>(controller.canvas()->items[0]);
    EXPECT_EQ(QPoint(pin.x, pin.y), QPoint(100, 120));   // scale 2 on the fake screen
}

TEST_F(ControllerTest, LaunchStartsTheInternalBridgeWhenThereIsOne)
{
    RecordingController controller;
    int started = 0;
    // When startInternalBridge is set, launch calls it once and does not log the missing-script
    // message.
    controller.hooks.startInternalBridge = [&] { ++started; };
    StderrCapture err;
    controller.applicationDidFinishLaunching();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(err.text().contains("handoff.py"));
}

TEST_F(ControllerTest, SessionHotKeyBeginsThenFinishesWithCopying)
{
    RecordingController controller;
    controller.registerHotKey();
    // The first press opens the overlay without writing. The second writes with copy=1 and drops
    // the overlay. The third opens a new one.
    platform.hotKeys->press(1);
    ASSERT_NE(controller.overlay, nullptr);
    EXPECT_TRUE(controller.calls.isEmpty());
    platform.hotKeys->press(1);
    EXPECT_EQ(controller.overlay, nullptr);
    ASSERT_FALSE(controller.calls.isEmpty());
    EXPECT_EQ(controller.calls.last(), "write copy=1 force=0");
    platform.hotKeys->press(1);
    EXPECT_NE(controller.overlay, nullptr);   // and begins the next one
}

TEST_F(ControllerTest, PassHotKeyWithoutSessionOnlyFlipsAndTheNextSessionAppliesIt)
{
    RecordingController controller;
    controller.registerHotKey();
    // With no session, the pass key only flips passSticky and touches no overlay.
    platform.hotKeys->press(2);
    EXPECT_TRUE(controller.passSticky);
    EXPECT_EQ(controller.overlay, nullptr);
    EXPECT_TRUE(platform.overlay->through.isEmpty());

    platform.hotKeys->press(1);
    ASSERT_NE(controller.overlay, nullptr);
    // The sticky setting reaches the overlay on the next tickLive, not at begin.
    EXPECT_FALSE(platform.overlay->clickThrough(controller.overlay));
    controller.tickLive();
    EXPECT_TRUE(platform.overlay->clickThrough(controller.overlay));

    // With a session open the key switches the overlay at once; sticky survives the session.
    platform.hotKeys->press(2);
    // With a session open, each press flips passSticky and the overlay's click-through together.
    // Cancelling keeps the last value.
    EXPECT_FALSE(controller.passSticky);
    EXPECT_FALSE(platform.overlay->clickThrough(controller.overlay));
    platform.hotKeys->press(2);
    EXPECT_TRUE(platform.overlay->clickThrough(controller.overlay));
    controller.cancelSession();
    EXPECT_TRUE(controller.passSticky);
}

TEST_F(ControllerTest, OwnActivationDoesNotChangeLastApp)
{
    RecordingController controller;
    // lastApp stays empty until another application is activated. An activation with the test's
    // own pid is ignored, so lastApp keeps 77 until Terminal takes over.
    controller.trackFrontmostApp();
    EXPECT_FALSE(controller.lastApp.has_value());
    platform.activeApp->activate(app(77, QStringLiteral("Mail")));
    ASSERT_TRUE(controller.lastApp.has_value());
    EXPECT_EQ(controller.lastApp->name, QStringLiteral("Mail"));
    platform.activeApp->activate(app(QCoreApplication::applicationPid(), QStringLiteral("Quillfen")));
    EXPECT_EQ(controller.lastApp->pid, 77);
    platform.activeApp->activate(app(78, QStringLiteral("Terminal")));
    EXPECT_EQ(controller.lastApp->pid, 78);
}

TEST_F(ControllerTest, AutoTestOnlyAsTheExactArgument)
{
    struct Case {
        QStringList args;
        bool scripted;
    };
    // Only the exact argument --auto-test counts, in any position. A prefix, a suffix, =1 or other
    // case does not.
    const QList<Case> cases = {
        {{"quillfen", "--auto-test"}, true},
        {{"quillfen", "--port", "9000", "--auto-test"}, true},
        {{"quillfen", "--auto-tests"}, false},
        {{"quillfen", "--auto-test=1"}, false},
        {{"quillfen", "--AUTO-TEST"}, false},
        {{"quillfen"}, false},
    };
    for (const Case& c : cases) {
        RecordingController controller(c.args);
        EXPECT_EQ(controller.hasAutoTestArgument(), c.scripted) << c.args.join(' ').toStdString();
        // begin sets ocrDone to true because no capture exists yet to recognise.
        controller.begin();
        // The scripted session captures the screen at its end; without it the stored preference decides.
        EXPECT_EQ(controller.captureThisSession, c.scripted) << c.args.join(' ').toStdString();
        EXPECT_EQ(controller.ocrDone, true);   // nothing to recognise before the capture
        controller.cancelSession();
    }
}

TEST_F(ControllerTest, ScriptedSessionPlacesItsMarksAndEndsWithTheWriteResult)
{
    struct Case {
        const char* name;
        bool screens;
        bool failWrite;
        int status;
    };
    const QList<Case> cases = {
        {"written", true, false, 0},
        {"note not written", true, true, 1},
        {"no overlay", false, false, 3},
    };
    // The expected statuses are 0 for a written note, 1 for a failed write and 3 when there is no
    // screen. The cleared display list stays for any later case, so the no-screen case comes last.
    for (const Case& c : cases) {
        if (!c.screens)
            platform.displays->list.clear();
        RecordingController controller({"quillfen", "--auto-test"});
        controller.failWrite = c.failWrite;
        // Zero delays let the scripted marks follow each other at once. The test then waits up to
        // 20 seconds for exitProcess to record a status.
        controller.autoTestDelays = {0, 0};
        controller.autoTestBegin();
        EXPECT_EQ(controller.overlay != nullptr, c.screens) << c.name;
        QTRY_VERIFY_WITH_TIMEOUT(!controller.exits.isEmpty(), 20000);
        EXPECT_EQ(controller.exits, QList<int>({c.status})) << c.name;
        if (!c.screens) {
            EXPECT_TRUE(controller.calls.isEmpty()) << c.name;
            continue;
        }
        // The session drains the bridge for 0.4 seconds, captures, stores the image and writes
        // without copying.
        EXPECT_EQ(controller.calls, QStringList({"drain 0.4", "capture", "store image", "write copy=0 force=0"}))
            << c.name;
        // Screen 1440 x 900 points at 2 pixels per point; the view's origin is at the bottom left.
        const QList<ActionItem>& items = controller.writtenItems;
        ASSERT_EQ(items.size(), 5) << c.name;
        const auto& p1 = std::get<PinRecord>(items[0]);
        const auto& p2 = std::get<PinRecord>(items[1]);
        const auto& arrow = std::get<ArrowRecord>(items[2]);
        const auto& rect = std::get<BoxRecord>(items[3]);
        const auto& ellipse = std::get<BoxRecord>(items[4]);
        // Values are pixels of a 2880 x 1800 capture: pin 1 at 1152, 1170 lies 40% and 65% along
        // the two axes.
        EXPECT_EQ(QList<int>({p1.id, p1.x, p1.y}), QList<int>({1, 1152, 1170}));
        EXPECT_EQ(QList<int>({p2.id, p2.x, p2.y}), QList<int>({2, 1786, 864}));
        EXPECT_EQ(QList<int>({arrow.id, arrow.fromX, arrow.fromY, arrow.toX, arrow.toY}),
                  QList<int>({3, 864, 576, 1498, 468}));
        // Ids run 1 to 5 in creation order across all kinds of mark.
        EXPECT_EQ(QList<int>({rect.id, rect.x, rect.y, rect.w, rect.h}), QList<int>({4, 1584, 1080, 576, 180}));
        EXPECT_EQ(rect.shape, QStringLiteral("rect"));
        EXPECT_EQ(QList<int>({ellipse.id, ellipse.x, ellipse.y, ellipse.w, ellipse.h}),
                  QList<int>({5, 1670, 504, 576, 216}));
        EXPECT_EQ(ellipse.shape, QStringLiteral("ellipse"));
    }
}
