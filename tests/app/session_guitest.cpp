// The annotation session: begin, the overlay, the live timer, the window hit test, finish and cancel.
#include "app/controller_recording.h"
#include "canvas/AnnotationWindow.h"
#include "core/Home.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Two screens side by side: the secondary begins at the primary's right edge (x 1440) and 200
// points above its top, so pointers with negative y can still land on a screen.
const QRectF kPrimary(0, 0, 1440, 900);
const QRectF kSecondary(1440, -200, 1920, 1080);

// Each test starts with both screens, the pointer on the primary, and a last app with pid 500; the
// target-window cases match windows by that pid.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.displays->list = {{1, QStringLiteral("main"), kPrimary, 2.0},
                                   {7, QStringLiteral("side"), kSecondary, 1.0}};
        platform.displays->pointerAt = QPointF(100, 100);
        RunningApp target;
        target.pid = 500;
        target.name = QStringLiteral("Editor");
        target.bundleId = QStringLiteral("editor");
        target.path = QStringLiteral("/usr/bin/editor");
        controller.lastApp = target;
    }
    // The notices file sits in the home folder, so it is removed after every test to keep one
    // test's banner out of the next.
    void TearDown() override { QFile::remove(noticesPath()); }
    static QString noticesPath() { return quillfenHome() + QStringLiteral("/notices.json"); }

    FakePlatform platform;
    RecordingController controller;
};

WindowEntry win(qint64 pid, double x, double y, double w, double h, QString owner = {}, QString title = {})
{
    return FakeWindowList::window(pid, x, y, w, h, std::move(owner), std::move(title));
}

} // namespace

// Image size is screen size times scale: 1440 x 900 at 2.0 gives 2880 x 1800, while the secondary
// at 1.0 keeps 1920 x 1080.
TEST_F(SessionTest, BeginChoosesTheScreenUnderThePointer)
{
    struct Case {
        const char* name;
        QPointF pointer;
        QRectF frame;
        int originX, originY, screenW, screenH;
        double scale;
        int imgW, imgH;
    };
    // x 1440 is both the primary's right edge and the secondary's left edge, and the expected
    // result gives it to the secondary. A pointer on no screen falls back to the primary.
    const QList<Case> cases = {
        {"primary", {100, 100}, kPrimary, 0, 0, 1440, 900, 2.0, 2880, 1800},
        {"secondary above the primary's top", {2000, -100}, kSecondary, 1440, -200, 1920, 1080, 1.0, 1920, 1080},
        {"left edge belongs to the screen", {1440, 0}, kSecondary, 1440, -200, 1920, 1080, 1.0, 1920, 1080},
        {"outside every screen", {-500, -500}, kPrimary, 0, 0, 1440, 900, 2.0, 2880, 1800},
    };
    for (const Case& c : cases) {
        platform.displays->pointerAt = c.pointer;
        // Every case ends with cancelSession, because begin during an open session changes
        // nothing.
        controller.begin();
        ASSERT_NE(controller.overlay, nullptr) << c.name;
        EXPECT_EQ(controller.targetFrame, c.frame) << c.name;
        EXPECT_EQ(controller.overlay->geometry(), c.frame.toRect()) << c.name;
        EXPECT_EQ(QList<int>({controller.cgOriginX, controller.cgOriginY, controller.screenW, controller.screenH}),
                  QList<int>({c.originX, c.originY, c.screenW, c.screenH}))
            << c.name;
        EXPECT_EQ(controller.scale, c.scale) << c.name;
        EXPECT_EQ(controller.scaleY, c.scale) << c.name;
        EXPECT_EQ(QList<int>({controller.imgW, controller.imgH}), QList<int>({c.imgW, c.imgH})) << c.name;
        controller.cancelSession();
    }
}

// begin clears leftovers of an earlier session and copies lastApp field by field into appInfo.
TEST_F(SessionTest, BeginResetsTheSessionAndTakesTheLastApp)
{
    controller.shotURL = QStringLiteral("/old.png");
    controller.ocrItems = {OcrTextItem{}};
    controller.windowInfo.title = QStringLiteral("stale");
    const QDateTime before = QDateTime::currentDateTime();
    controller.begin();
    EXPECT_EQ(controller.appInfo.pid, 500);
    EXPECT_EQ(controller.appInfo.name, QStringLiteral("Editor"));
    EXPECT_EQ(controller.appInfo.bundleId, QStringLiteral("editor"));
    EXPECT_EQ(controller.appInfo.path, QStringLiteral("/usr/bin/editor"));
    // sessionStart is set inside begin, so it cannot precede the time read just before.
    EXPECT_GE(controller.sessionStart, before);
    EXPECT_FALSE(controller.shotURL.has_value());
    EXPECT_FALSE(controller.shotCG.has_value());
    EXPECT_TRUE(controller.ocrItems.isEmpty());
    EXPECT_FALSE(controller.windowInfo.title.has_value());
    EXPECT_TRUE(controller.shotReady);
    controller.cancelSession();

    // Without a last app the previous target stays.
    controller.lastApp.reset();
    // With lastApp empty, begin leaves appInfo alone, so this pid survives.
    controller.appInfo.pid = 321;
    controller.begin();
    EXPECT_EQ(controller.appInfo.pid, 321);
}

// A second begin is ignored: the overlay and start time stay the same, and the screen stays the
// primary although the pointer has moved to the secondary.
TEST_F(SessionTest, BeginWhileOpenChangesNothing)
{
    controller.begin();
    AnnotationWindow* first = controller.overlay;
    const QDateTime start = controller.sessionStart;
    platform.displays->pointerAt = QPointF(2000, 0);
    controller.begin();
    EXPECT_EQ(controller.overlay, first);
    EXPECT_EQ(controller.sessionStart, start);
    EXPECT_EQ(controller.targetFrame, kPrimary);
}

// Candidates need both sides over 40 points, full bounds, and an overlap with the session screen
// that is more than a shared edge; the layer-20 dock is dropped. Frames become relative to the
// screen origin, are not clipped, and keep the list's order.
TEST_F(SessionTest, CandidatesAreWindowsOverFortyPointsTouchingTheScreenFrontToBack)
{
    platform.displays->pointerAt = QPointF(2000, 0);   // secondary: origin (1440, -200), 1920 x 1080
    WindowEntry dock = win(1, 1500, -100, 300, 300, "Panel");
    dock.layer = 20;
    WindowEntry noBounds = win(1, 1500, -100, 300, 300, "Broken");
    noBounds.height.reset();
    WindowEntry anonymous = win(2, 1600, 0, 100, 100);
    // Against the secondary (x 1440..3360, y -200..880): Narrow and Flat fail at exactly 40;
    // Beyond, Left, Below and Above only touch an edge; Overlaps by one reaches x 1441; and the
    // last window lies on the primary.
    platform.windowList->windows = {
        win(3, 1450, -190, 41, 41, "Tiny", "fits"),
        win(3, 1450, -190, 40, 500, "Narrow"),
        win(3, 1450, -190, 500, 40, "Flat"),
        dock,
        noBounds,
        anonymous,
        win(4, 1440 + 1920, 0, 300, 300, "Beyond right edge"),
        win(4, 1440 - 300, 0, 300, 300, "Left of the screen"),
        win(4, 1440 - 299, 0, 300, 300, "Overlaps by one", "x"),
        win(4, 1600, -200 + 1080, 300, 300, "Below"),
        win(4, 1600, -200 - 300, 300, 300, "Above"),
        win(5, 0, 0, 1440, 900, "On the primary"),
    };
    controller.begin();
    // Tiny at (1450, -190) becomes (10, 10), the anonymous window at (1600, 0) becomes (160, 200)
    // with empty strings, and x 1141 becomes -299.
    const QList<WindowCandidate> expected = {
        {QStringLiteral("Tiny"), QStringLiteral("fits"), {10, 10, 41, 41}},
        {QString(), QString(), {160, 200, 100, 100}},
        {QStringLiteral("Overlaps by one"), QStringLiteral("x"), {-299, 200, 300, 300}},
    };
    EXPECT_EQ(controller.windowCandidates, expected);
}

// The target is the pid-500 window with the largest area inside the session screen. Ties go to the
// one listed first, and no match leaves both title and frame empty.
TEST_F(SessionTest, TargetWindowIsTheAppsLargestOverlapFrontmostFirst)
{
    struct Case {
        const char* name;
        QList<WindowEntry> windows;
        std::optional<QString> title;
        std::optional<QList<int>> frame;
    };
    // This window has the right pid but is on layer 3, so it is skipped although it covers most of
    // the screen.
    WindowEntry floating = win(500, 0, 0, 1000, 800, "Editor", "palette");
    floating.layer = 3;
    WindowEntry untitled = win(500, 100, 100, 200, 200, "Editor");
    // In overlap counts, the wide window spans x -3000..100, which leaves 100 x 900 = 90000 on the
    // primary, below 400 x 300 = 120000. An untitled window still yields a frame.
    const QList<Case> cases = {
        {"largest overlap wins",
         {win(500, 10, 10, 200, 200, "Editor", "small"), win(500, 20, 30, 800, 600, "Editor", "big")},
         QStringLiteral("big"), QList<int>{20, 30, 800, 600}},
        {"equal areas: frontmost",
         {win(500, 0, 0, 400, 300, "Editor", "front"), win(500, 500, 500, 400, 300, "Editor", "back")},
         QStringLiteral("front"), QList<int>{0, 0, 400, 300}},
        {"overlap counts, not size",
         {win(500, -3000, 0, 3100, 900, "Editor", "mostly off"), win(500, 0, 0, 400, 300, "Editor", "on")},
         QStringLiteral("on"), QList<int>{0, 0, 400, 300}},
        {"other apps and other layers ignored",
         {win(501, 0, 0, 1440, 900, "Other", "other"), floating}, std::nullopt, std::nullopt},
        {"off the session screen", {win(500, 1500, 0, 400, 300, "Editor", "side")}, std::nullopt, std::nullopt},
        {"no title", {untitled}, std::nullopt, QList<int>{100, 100, 200, 200}},
        {"empty list", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        platform.windowList->windows = c.windows;
        controller.begin();
        EXPECT_EQ(controller.windowInfo.title, c.title) << c.name;
        EXPECT_EQ(controller.windowInfo.framePx, c.frame) << c.name;
        controller.cancelSession();
    }
}

// (1500 - 1440, -150 + 200) gives (60, 50) from the secondary's origin.
TEST_F(SessionTest, TargetWindowFrameIsRelativeToASecondaryScreen)
{
    platform.displays->pointerAt = QPointF(2000, 0);
    platform.windowList->windows = {win(500, 1500, -150, 600, 400, "Editor", "doc")};
    controller.begin();
    EXPECT_EQ(controller.windowInfo.framePx, QList<int>({60, 50, 600, 400}));
}

// begin shows and focuses the overlay, attaches a new canvas hosted by the controller, starts the
// live timer and reads the banner.
TEST_F(SessionTest, OverlayOpensWithCanvasBannerAndHint)
{
    // Only non-empty string texts count: the empty text and the entry without text are dropped,
    // the extra top-level key is ignored, and the rest are joined with a middle dot.
    writeTestFile(noticesPath(), R"({"banners":[{"text":"A"},{"text":""},{"other":1},{"text":"B"}],"x":2})");
    controller.begin();
    ASSERT_NE(controller.overlay, nullptr);
    AnnotationView* view = controller.canvas();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->controller, static_cast<CanvasHost*>(&controller));
    EXPECT_TRUE(controller.overlay->isVisible());
    // The overlay is prepared once per begin and is not click-through until a live tick says so.
    EXPECT_EQ(platform.overlay->prepared, 1);
    EXPECT_GE(platform.overlay->focused, 1);
    EXPECT_FALSE(platform.overlay->clickThrough(controller.overlay));
    EXPECT_EQ(view->noticeBanner, QStringLiteral("A · B"));
    EXPECT_EQ(view->flashText, QStringLiteral("实时:滚轮穿透 · 按住Alt操作下层 · Alt+Super+P锁定"));
    EXPECT_TRUE(view->items.isEmpty());
    EXPECT_EQ(view->nextId, 1);
    EXPECT_TRUE(controller.ocrDone);
    EXPECT_TRUE(controller.shotReady);
    ASSERT_NE(controller.trackTimer, nullptr);
    EXPECT_TRUE(controller.trackTimer->isActive());
    EXPECT_EQ(controller.trackTimer->interval(), 150);

    // Every session gets a fresh canvas.
    view->debugAddPin(QPointF(10, 10));
    // The pin added above must not reach the next session: the new canvas starts empty, with ids
    // counting from 1.
    controller.cancelSession();
    controller.begin();
    EXPECT_TRUE(controller.canvas()->items.isEmpty());
    EXPECT_EQ(controller.canvas()->nextId, 1);
}

// noticeBannerText gives an empty string for any file it cannot read as an object holding a
// banners list, and it skips texts that are not strings.
TEST_F(SessionTest, NoticeBannerTolerancesAndFailures)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QString banner;
    };
    const QList<Case> cases = {
        {"missing", std::nullopt, QString()},
        {"not JSON", QByteArray("{banners"), QString()},
        {"not an object", QByteArray("[1]"), QString()},
        {"banners not a list", QByteArray(R"({"banners":{"text":"A"}})"), QString()},
        {"text not a string", QByteArray(R"({"banners":[{"text":5},{"text":"ok"}]})"), QStringLiteral("ok")},
        {"one", QByteArray(R"({"banners":[{"text":"Only"}]})"), QStringLiteral("Only")},
    };
    for (const Case& c : cases) {
        // Removed first, so the missing case truly has no file and no case sees another's bytes.
        QFile::remove(noticesPath());
        if (c.file)
            writeTestFile(noticesPath(), *c.file);
        EXPECT_EQ(controller.noticeBannerText(), c.banner) << c.name;
    }
}

// windowAt turns pixels into points by dividing by scale and scaleY, then returns the first
// candidate whose frame holds the point, edges included.
TEST_F(SessionTest, WindowAtTakesTheFrontmostCandidateEdgesIncluded)
{
    controller.scale = 2;
    controller.scaleY = 2;
    controller.windowCandidates = {
        {QStringLiteral("Front"), QString(), {10, 20, 100, 50}},
        {QStringLiteral("Back"), QString(), {0, 0, 400, 300}},
    };
    struct Case {
        int x, y;
        std::optional<QString> owner;
    };
    // (220, 140) / 2 = (110, 70) is Front's far corner, at 10 + 100 and 20 + 50. 221 gives 110.5,
    // past Front but inside Back. (800, 600) is Back's far corner, and 801 and -1 miss everything.
    const QList<Case> cases = {
        {20, 40, QStringLiteral("Front")},     // top-left corner
        {220, 140, QStringLiteral("Front")},   // bottom-right corner (110, 70)
        {221, 140, QStringLiteral("Back")},
        {800, 600, QStringLiteral("Back")},
        {801, 600, std::nullopt},
        {-1, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<WindowCandidate> hit = controller.windowAt(c.x, c.y);
        EXPECT_EQ(hit ? std::optional<QString>(hit->owner) : std::nullopt, c.owner) << c.x << "," << c.y;
    }
    // A vertical scale of 0 falls back to the horizontal one.
    controller.scaleY = 0;
    // With scaleY 0, y 140 is divided by scale 2, which gives 70 and Front again.
    EXPECT_EQ(controller.windowAt(220, 140)->owner, QStringLiteral("Front"));
}

// A name is a browser when it contains an entry of browserOwners as an exact, case-sensitive
// substring. Lower-case chrome fails, and the CJK name passes through the list's last entry.
TEST(SessionBrowser, OwnerContainsABrowserWordCaseSensitively)
{
    struct Case {
        const char* owner;
        bool browser;
    };
    const QList<Case> cases = {
        {"Google Chrome", true}, {"google chrome", false}, {"Firefox Developer Edition", true},
        {"Safari", true}, {"Arc", true}, {"Search", false}, {"默认浏览器", true}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavuController::isBrowserOwner(QString::fromUtf8(c.owner)), c.browser) << c.owner;
    EXPECT_EQ(TavuController::browserOwners,
              QStringList({"Safari", "Chrome", "Edge", "Firefox", "Arc", QStringLiteral("浏览器")}));
}

// Each tick sets click-through to passSticky or Alt, recomputed from scratch, so clearing both
// turns it off.
TEST_F(SessionTest, LiveTimerSetsPassThroughFromStickyOrAlt)
{
    controller.begin();
    AnnotationWindow* w = controller.overlay;
    struct Step {
        bool sticky, alt, through;
    };
    const QList<Step> steps = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true},
                               {false, false, false}};
    for (const Step& s : steps) {
        controller.passSticky = s.sticky;
        platform.overlay->alt = s.alt;
        controller.tickLive();
        EXPECT_EQ(platform.overlay->clickThrough(w), s.through) << s.sticky << s.alt;
    }
    // The real timer does the same.
    platform.overlay->alt = true;
    // The running timer must reach the same state by itself within the wait.
    QTRY_VERIFY_WITH_TIMEOUT(platform.overlay->clickThrough(w), 5000);
}

// tickLive polls web anchors at most every half second, and only while the canvas is idle: not
// drawing, not moving and not editing a note.
TEST_F(SessionTest, LiveTimerPollsAnchorsAndWatchesOnlyWhenIdle)
{
    controller.begin();
    controller.trackTimer->stop();   // ticks by hand
    AnnotationView* view = controller.canvas();
    PinRecord web(1, 10, 10, QString());
    web.anchorKind = QStringLiteral("web");
    web.anchorKey = QStringLiteral("k");
    view->items = {web};

    struct Busy {
        const char* name;
        std::function<void()> set, clear;
    };
    // Only its address is used, to mark a note editor as open.
    NoteField field(-1);
    const QList<Busy> busy = {
        {"drawing", [&] { view->draftFrom = QPointF(1, 1); }, [&] { view->draftFrom.reset(); }},
        {"moving", [&] { view->movingOrig = ActionItem(web); }, [&] { view->movingOrig.reset(); }},
        {"note editor", [&] { view->noteField = &field; }, [&] { view->noteField = nullptr; }},
    };
    for (const Busy& b : busy) {
        // Epoch zero makes a poll due at once, so only the busy state can block it.
        controller.nextAnchorPoll = QDateTime::fromMSecsSinceEpoch(0);
        controller.watched.clear();
        b.set();
        controller.tickLive();
        EXPECT_TRUE(controller.watched.isEmpty()) << b.name;
        // A blocked tick must not push the next poll back.
        EXPECT_EQ(controller.nextAnchorPoll, QDateTime::fromMSecsSinceEpoch(0)) << b.name;
        b.clear();
        const QDateTime before = QDateTime::currentDateTime();
        controller.tickLive();   // the first tick after it clears polls
        ASSERT_EQ(controller.watched.size(), 1) << b.name;
        ASSERT_EQ(controller.watched[0].size(), 1) << b.name;
        EXPECT_EQ(controller.watched[0][0].key, QStringLiteral("k")) << b.name;
        EXPECT_GE(controller.nextAnchorPoll, before.addMSecs(500)) << b.name;
        controller.tickLive();   // not again before the half second is up
        EXPECT_EQ(controller.watched.size(), 1) << b.name;
    }

    // No session: the timer's tick does nothing.
    controller.cancelSession();
    // A poll is due and the old canvas has a web pin, yet without a session the tick leaves
    // watched empty.
    controller.nextAnchorPoll = QDateTime::fromMSecsSinceEpoch(0);
    controller.watched.clear();
    controller.tickLive();
    EXPECT_TRUE(controller.watched.isEmpty());
}

// calls logs the steps finish takes. With capture on and nothing held it logs drain 0.4, capture,
// store image and write; a held screenshot logs drain 2.5 and skips the capture. copy and force
// mirror the first two arguments of finish.
TEST_F(SessionTest, FinishOrderFollowsTheScreenshotState)
{
    struct Case {
        const char* name;
        bool capture;
        bool holdShot;
        QStringList calls;
    };
    const QList<Case> cases = {
        {"capture at the end", true, false, {"drain 0.4", "capture", "store image", "write copy=1 force=1"}},
        {"capture off", false, false, {"drain 0.4", "write copy=1 force=1"}},
        {"screenshot already held", true, true, {"drain 2.5", "write copy=1 force=1"}},
        {"screenshot held, capture off", false, true, {"drain 2.5", "write copy=1 force=1"}},
    };
    for (const Case& c : cases) {
        controller.calls.clear();
        controller.captures.clear();
        controller.begin();
        ASSERT_NE(controller.overlay, nullptr) << c.name;
        controller.captureThisSession = c.capture;
        // Cleared so that the plain case can show finish setting it again.
        controller.ocrDone = false;
        // A screenshot already in shotCG is used instead of a new capture.
        if (c.holdShot)
            controller.shotCG = QImage(4, 4, QImage::Format_ARGB32);
        int done = 0;
        controller.finish(true, true, [&] { ++done; });
        EXPECT_EQ(controller.calls, c.calls) << c.name;
        // Without holdCapture, finish runs the completion once and tears the session down before
        // it returns.
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_EQ(controller.overlay, nullptr) << c.name;
        EXPECT_EQ(controller.trackTimer, nullptr) << c.name;
        EXPECT_FALSE(controller.finishing) << c.name;
        if (!c.capture && !c.holdShot) {
            EXPECT_TRUE(controller.ocrDone) << c.name;
        }
        // The capture asks for the session screen's id, frame and pixel scale.
        if (c.capture && !c.holdShot) {
            ASSERT_EQ(controller.captures.size(), 1) << c.name;
            EXPECT_EQ(controller.captures[0].displayId, 1u) << c.name;
            EXPECT_EQ(controller.captures[0].wanted, kPrimary) << c.name;
            EXPECT_EQ(controller.captures[0].pxScale, 2.0) << c.name;
        }
        controller.shotCG.reset();
    }
}

// The capture follows the session screen, here the secondary with id 7.
TEST_F(SessionTest, FinishCapturesTheSessionScreenOrTheMainOne)
{
    platform.displays->pointerAt = QPointF(2000, 0);
    controller.begin();
    controller.captureThisSession = true;
    controller.finish(false, false, nullptr);
    ASSERT_EQ(controller.captures.size(), 1);
    EXPECT_EQ(controller.captures[0].displayId, 7u);
    EXPECT_EQ(controller.captures[0].wanted, kSecondary);
    EXPECT_EQ(controller.captures[0].pxScale, 1.0);

    // A scale of 0 counts as 2.
    controller.begin();
    controller.captureThisSession = true;
    controller.scale = 0;
    controller.finish(false, false, nullptr);
    ASSERT_EQ(controller.captures.size(), 2);
    EXPECT_EQ(controller.captures[1].displayId, 7u);
    EXPECT_EQ(controller.captures[1].pxScale, 2.0);

    // The screen went away meanwhile: another screen's picture would not match the marks, so none is taken.
    controller.begin();
    controller.captureThisSession = true;
    // removeLast drops id 7, which is the session screen here.
    platform.displays->list.removeLast();
    controller.finish(false, false, nullptr);
    EXPECT_EQ(controller.captures.size(), 2);
    EXPECT_FALSE(controller.shotCG.has_value());
}

// finish commits the open note trimmed of spaces, closes its editor, and turns click-through off
// on the window it closes.
TEST_F(SessionTest, FinishCommitsTheOpenNoteAndStopsPassThrough)
{
    controller.begin();
    controller.passSticky = true;
    // passSticky plus one tick makes the overlay click-through first, so finish has something to
    // undo.
    controller.tickLive();
    ASSERT_TRUE(platform.overlay->clickThrough(controller.overlay));
    AnnotationWindow* w = controller.overlay;
    AnnotationView* view = controller.canvas();
    view->debugAddPin(QPointF(10, 10));
    view->beginNoteEditing(0, QPointF(10, 10));
    ASSERT_TRUE(view->noteField);
    view->noteField->setText(QStringLiteral(" typed "));
    controller.finish(true, false, nullptr);
    EXPECT_EQ(view->noteField, nullptr);
    EXPECT_EQ(std::get<PinRecord>(view->items[0]).note, QStringLiteral("typed"));
    EXPECT_FALSE(platform.overlay->clickThrough(w));
}

// Without a session, finish does no work, runs a given completion, and accepts a null one.
TEST_F(SessionTest, FinishWithoutSessionOnlyCallsItsCompletion)
{
    int done = 0;
    controller.finish(true, false, [&] { ++done; });
    controller.finish(true, false, nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(controller.calls.isEmpty());
}

// holdCapture leaves the capture pending, so finish stays half done. Meanwhile a second finish
// runs only its own completion, cancel and begin are ignored, and the hot key adds no step.
// releaseCapture then completes the first finish.
TEST_F(SessionTest, WhileFinishingASecondFinishCancelAndBeginWait)
{
    controller.begin();
    controller.captureThisSession = true;
    controller.holdCapture = true;
    int first = 0, second = 0;
    controller.finish(true, false, [&] { ++first; });
    ASSERT_TRUE(controller.finishing);
    AnnotationWindow* w = controller.overlay;
    ASSERT_NE(w, nullptr);

    controller.finish(true, true, [&] { ++second; });
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    controller.cancelSession();
    EXPECT_EQ(controller.overlay, w);
    controller.begin();
    EXPECT_EQ(controller.overlay, w);
    controller.handleHotKey(1);   // the session key while finishing: a finish without completion
    // The second finish and the hot key add nothing after the capture.
    EXPECT_EQ(controller.calls, QStringList({"drain 0.4", "capture"}));

    controller.releaseCapture();
    // force=0 comes from the first finish's arguments, not the second's.
    EXPECT_EQ(controller.calls, QStringList({"drain 0.4", "capture", "store image", "write copy=1 force=0"}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(controller.finishing);
    EXPECT_EQ(controller.overlay, nullptr);
    controller.begin();
    EXPECT_NE(controller.overlay, nullptr);
}

// The pending capture callback is moved out, the controller is deleted, and the callback is then
// fed an image: the completion still runs once.
TEST_F(SessionTest, CaptureAnsweringAfterTheControllerIsGoneStillCompletes)
{
    auto* owned = new RecordingController;
    owned->begin();
    owned->captureThisSession = true;
    owned->holdCapture = true;
    int done = 0;
    owned->finish(false, false, [&] { ++done; });
    auto pending = std::move(owned->heldCapture);
    delete owned;
    pending(QImage(2, 2, QImage::Format_ARGB32));
    EXPECT_EQ(done, 1);
}

// cancelSession closes the note editor without committing, clears the screenshot, stops
// pass-through and the timer, and logs no call. It destroys the overlay later rather than at once.
TEST_F(SessionTest, CancelDropsTheSessionWithoutWriting)
{
    controller.begin();
    AnnotationWindow* w = controller.overlay;
    AnnotationView* view = controller.canvas();
    view->debugAddPin(QPointF(10, 10));
    view->beginNoteEditing(0, QPointF(10, 10));
    view->noteField->setText(QStringLiteral("typed"));
    view->noteEditLive = true;
    controller.passSticky = true;
    controller.tickLive();
    controller.shotCG = QImage(2, 2, QImage::Format_ARGB32);
    controller.shotURL = QStringLiteral("/x.png");

    // A QPointer turns null once the window is destroyed, which lets the wait below observe the
    // delayed deletion.
    QPointer<AnnotationWindow> watch(w);
    controller.cancelSession();
    EXPECT_EQ(view->noteField, nullptr);
    EXPECT_EQ(std::get<PinRecord>(view->items[0]).note, std::nullopt) << "cancelling commits nothing";
    EXPECT_EQ(controller.overlay, nullptr);
    EXPECT_EQ(controller.trackTimer, nullptr);
    EXPECT_FALSE(controller.shotCG.has_value());
    EXPECT_FALSE(controller.shotURL.has_value());
    EXPECT_TRUE(controller.calls.isEmpty());
    EXPECT_FALSE(platform.overlay->clickThrough(w));
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 5000);

    // Cancelling with no session changes nothing.
    controller.cancelSession();
    EXPECT_EQ(controller.overlay, nullptr);
}
