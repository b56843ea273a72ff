// The review of an autofix round, offscreen: the window's layout and texts, the cursor, and the actions
// (confirm, send back, open the file, revert) driven by the real helper script and a stand-in engine. Also
// the run state on the status item and the menu's run row.
#include "agent/AutofixFixture.h"
#include "agent/AutofixRun.h"
#include "agent/RunFolder.h"
#include "app/AutofixReview.h"
#include "app/ReviewWindow.h"
#include "app/ScaledImageView.h"
#include "app/TavuController.h"
#include "core/PlainText.h"
#include "fakes/FakePlatform.h"
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {
// Joins a real AutofixRun to a real AutofixReview. Their callbacks append notifications, run
// states, status posts and opened paths to lists, and the tests check those lists.
class AutofixReviewTest : public AutofixFixture {
protected:
    void SetUp() override
    {
        AutofixFixture::SetUp();
        outputRoot = root.filePath(QStringLiteral("out"));
        // A screenshot with a red square where pin 1 sits, and a note that names it.
        QImage shot(1440, 900, QImage::Format_RGB32);
        shot.fill(Qt::white);
        // The red square covers the top-left corner, where the crop around pin 1 begins, so pixel
        // (5, 5) of the before image comes out red.
        QPainter(&shot).fillRect(0, 0, 40, 40, Qt::red);
        QDir().mkpath(outputRoot + QStringLiteral("/shots"));
        shot.save(outputRoot + QStringLiteral("/shots/shot.png"));
        QJsonObject n = note(twoPins());
        n.insert(QStringLiteral("screenshot"), QStringLiteral("shot.png"));
        writeJsonFileAtomic(noteFile, n);
        // The fake capture returns this blue image, which is twice the screenshot's size in each
        // direction. The after crop is still expected at 250 by 180.
        QImage after(2880, 1800, QImage::Format_RGB32);
        after.fill(Qt::blue);
        platform.capture->image = after;

        AutofixRun::Options r;
        // Both objects ask this lambda for the helper, so tool.reset() in a test takes the helper
        // away from the run and the review together.
        r.handoffCommand = [this] { return tool; };
        r.notify = [this](const QString& t, const QString& b) { notes.append({t, b}); };
        r.copyPrompt = [](const QByteArray&) {};
        r.applyRunState = [this](const QString& s, const QString& row) { states.append({s, row}); };
        // Captures this, not review, because review is built only after the run; the pointer is
        // read when the round ends.
        r.openReview = [this](const QString& note) { review->reviewAutofix(note); };
        r.pollIntervalMs = 100;
        run = new AutofixRun(std::move(r));

        AutofixReview::Options o;
        o.run = run;
        o.windowSlot = &slot;
        o.outputRoot = [this] { return outputRoot; };
        // The requested pixel size is the wanted area scaled, so a 125 by 90 area at scale 2 asks
        // the fake capture for 250 by 180.
        o.captureDisplay = [this](quint32 id, QRectF wanted, double scale, std::function<void(std::optional<QImage>)> done) {
            platform.capture->capture(id, wanted, (wanted.size() * scale).toSize(), std::move(done));
        };
        o.notify = [this](const QString& t, const QString& b) { notes.append({t, b}); };
        o.applyRunState = [this](const QString& s, const QString& row) { states.append({s, row}); };
        o.handoffCommand = [this] { return tool; };
        // Each post is recorded as "note pin status" in one string, the form the confirm test
        // compares against.
        o.postPinStatus = [this](const QString& note, const QString& pin, const QString& status) {
            posts << (note + QLatin1Char(' ') + pin + QLatin1Char(' ') + status);
        };
        o.openFile = [this](const QString& path) { opened << path; };
        // Read on every call, so a test can set the flag to hold a finished round's review back
        // and clear it to let the review open.
        o.sessionOpen = [this] { return sessionOpen; };
        o.sessionWaitMs = 20;
        review = new AutofixReview(std::move(o));
    }
    void TearDown() override
    {
        // The review holds the run pointer in its options, so it is deleted first; the window
        // still open in slot goes after both.
        delete review;
        delete run;
        delete slot.data();
        AutofixFixture::TearDown();
    }

    // Runs round n through the helper and waits for the review to show it.
    void runRound(qint64 round, const QString& feedback = {}, const QString& pin = {})
    {
        // The arguments are the note, the round number, the feedback text and the pin it is for;
        // empty feedback and pin start a plain round.
        run->launchAutofix(noteFile, round, feedback, pin);
        // A round counts as over only when the run has stopped watching and the review window is
        // actually visible.
        ASSERT_TRUE(waitUntil([&] { return !run->watching() && window() && window()->isVisible(); }));
        // The before image loads after the window appears. The result of this wait is ignored, so
        // a missing image fails the test's own checks instead.
        waitUntil([&] { return !review->beforeFull().isNull(); }, 5000);
    }
    ReviewWindow* window() const { return review->window(); }
    QStringList titles() const
    {
        QStringList t;
        for (const auto& n : notes)
            t << n.first;
        return t;
    }

    FakePlatform platform;
    QString outputRoot;
    std::optional<CompanionCommand> tool = helper();
    AutofixRun* run = nullptr;
    AutofixReview* review = nullptr;
    // A QPointer, so it becomes null once the review deletes its window; the tests check that to
    // see whether the review has closed.
    QPointer<QWidget> slot;
    QList<QPair<QString, QString>> notes;
    QList<QPair<QString, QString>> states;
    QStringList posts;
    QStringList opened;
    bool sessionOpen = false;
};
} // namespace

TEST_F(AutofixReviewTest, ARoundEndsInTheReviewWithTheDiffAndBothImages)
{
    // The verdict marks pin 2 as not fixed, so stepping to it later shows 未改 where pin 1 shows 已改.
    plan(QJsonObject{{"write", QJsonObject{{"src/app.py", "size = 14\n"}}},
                     {"verdicts", QJsonObject{{"2", "not-fixed"}}},
                     {"summary_zh", "<b>按钮</b> 改大了"}});
    runRound(1);
    ReviewWindow* w = window();
    ASSERT_TRUE(w);
    EXPECT_EQ(slot.data(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("自动修复 第 1 轮"));
    EXPECT_EQ(w->size(), QSize(980, 780));
    EXPECT_EQ(w->captionLabel->text(), QStringLiteral("第 1 轮 · 钉 1/2 · id 1"));
    EXPECT_EQ(w->statusLabel->text(), QStringLiteral("已改"));
    // The agent's words stay text.
    EXPECT_EQ(w->summaryLabel->text(), QStringLiteral("<b>按钮</b> 改大了"));
    // Plain text format keeps the tags in the summary as visible characters instead of letting
    // them be rendered.
    EXPECT_EQ(w->summaryLabel->textFormat(), Qt::PlainText);
    const QString diff = w->diffView->toPlainText();
    EXPECT_TRUE(diff.contains(QStringLiteral("-size = 10\n+size = 14\n"))) << diff.toStdString();
    EXPECT_EQ(w->openButton->toolTip(), plainToolTip(QStringLiteral("src/app.py")));
    // Before: the crop around pin 1 (10, 20) of the screenshot; after: a crop of the capture.
    EXPECT_EQ(review->beforeFull().size(), QSize(1440, 900));
    // A 250 by 180 crop taken from the 1440 by 900 screenshot.
    EXPECT_EQ(w->beforeView->image().size(), QSize(250, 180));
    EXPECT_EQ(w->beforeView->image().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(w->afterView->image().size(), QSize(250, 180));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(runFile("round-1/after.png")) && QFile::exists(runFile("round-1/before.png")); }));
    // They show the screen, like the session's own screenshot: only the user reads them.
    for (const char* name : {"round-1/after.png", "round-1/before.png"})
        EXPECT_EQ(QFile::permissions(runFile(name)) & 0x0077, QFileDevice::Permissions{}) << name;

    // Layout, as the user sees it: images side by side above the diff, the buttons along the bottom.
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(980, 780));
    // The centre of the after view shows the blue of the fake capture, which proves the capture
    // reached the screen.
    EXPECT_EQ(shot.pixelColor(w->afterView->geometry().center()), QColor(Qt::blue));
    EXPECT_LT(w->beforeView->geometry().right(), w->afterView->geometry().left());
    EXPECT_LT(w->afterView->geometry().bottom(), w->diffView->geometry().top());
    EXPECT_LT(w->diffView->geometry().bottom(), w->sendBackField->geometry().top());
    EXPECT_LT(w->sendBackField->geometry().bottom(), w->confirmButton->geometry().top());
    // The revert button has a fixed place: x 580 to 719 and y 732 to 763 in the 980 by 780 window.
    EXPECT_EQ(w->revertButton->geometry(), QRect(580, 732, 140, 32));
    shot.save(QDir(testRoot()).filePath(QStringLiteral("review-window.png")));

    // Next moves round the pins, confirmed or not.
    w->nextButton->click();
    EXPECT_EQ(review->cursor(), 1);
    EXPECT_EQ(w->statusLabel->text(), QStringLiteral("未改"));
    w->nextButton->click();
    EXPECT_EQ(review->cursor(), 0);
}

TEST_F(AutofixReviewTest, ConfirmWritesTheNoteAndTheLastOneEndsTheReview)
{
    runRound(1);
    window()->confirmButton->click();
    EXPECT_EQ(noteOnDisk()["pins"].toArray()[0].toObject()["status"].toString(), QStringLiteral("confirmed"));
    // The post names the session note, the pin id and the new status.
    EXPECT_EQ(posts, QStringList{"tavu-20261216-101500 1 confirmed"});
    EXPECT_EQ(review->cursor(), 1);
    EXPECT_TRUE(window()->isVisible());
    window()->confirmButton->click();
    EXPECT_EQ(noteOnDisk()["pins"].toArray()[1].toObject()["status"].toString(), QStringLiteral("confirmed"));
    // Confirming the last pin closes the window, sets the run state back to idle and sends the
    // all-confirmed notification.
    EXPECT_EQ(slot.data(), nullptr);
    EXPECT_EQ(states.last(), qMakePair(QStringLiteral("idle"), QString()));
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("全部确认"), QStringLiteral("这一批钉子都已确认。")));

    // A later review of the same note opens on the first pin and a fresh window.
    review->reviewAutofix(noteFile);
    ASSERT_TRUE(waitUntil([&] { return window() != nullptr; }));
    EXPECT_EQ(review->cursor(), 0);
}

TEST_F(AutofixReviewTest, AConfirmThatCannotBeWrittenSaysSoAndPostsNothing)
{
    // A note whose name leaves no room for the temporary file beside it: it reads, but no rewrite of it can be
    // written, for root as for anyone.
    noteFile = writeTestFile(notesDir + QLatin1Char('/') + QString(245, u'n') + QStringLiteral(".json"),
                             QJsonDocument(note(twoPins())).toJson());
    runRound(1);
    window()->confirmButton->click();
    EXPECT_EQ(notes.last().first, QStringLiteral("确认没有写入"));
    EXPECT_TRUE(posts.isEmpty());
    // After the failed write the cursor stays on the first pin, so the user can try again.
    EXPECT_EQ(review->cursor(), 0);
    EXPECT_NE(noteOnDisk()["pins"].toArray()[0].toObject()["status"].toString(), QStringLiteral("confirmed"));
}

TEST_F(AutofixReviewTest, ARoundEndingDuringASessionIsReviewedWhenTheSessionEnds)
{
    sessionOpen = true;
    run->launchAutofix(noteFile, 1, {}, {});
    ASSERT_TRUE(waitUntil([&] { return !run->watching(); }));
    EXPECT_EQ(review->waitingNote(), noteFile);
    QTest::qWait(200);   // room for a wrong window or capture to show up
    EXPECT_EQ(window(), nullptr);
    // The request count goes from zero to one once the session ends, which shows the capture was
    // held back and then made once.
    EXPECT_EQ(platform.capture->requests.size(), 0);   // a capture would hide the overlay mid-session

    sessionOpen = false;
    ASSERT_TRUE(waitUntil([&] { return window() && window()->isVisible(); }));
    EXPECT_EQ(platform.capture->requests.size(), 1);
    EXPECT_EQ(review->waitingNote(), QString());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("自动修复 第 1 轮"));
}

TEST_F(AutofixReviewTest, AWaitingReviewGivesWayToTheRoundTheSessionHandedOff)
{
    sessionOpen = true;
    run->launchAutofix(noteFile, 1, {}, {});
    ASSERT_TRUE(waitUntil([&] { return !run->watching(); }));
    // The session ends by handing its note to the agent: the run now follows that round.
    plan(QJsonObject{{"sleep", 2}});
    const QString next = writeNote(QStringLiteral("tavu-20261216-103000"), twoPins());
    run->launchAutofix(next, 1, {}, {});
    ASSERT_TRUE(run->watching());
    sessionOpen = false;
    // The waiting note is dropped without opening a window, because the run now follows the newer
    // round.
    ASSERT_TRUE(waitUntil([&] { return review->waitingNote().isEmpty(); }));
    EXPECT_EQ(window(), nullptr);

    // That round's end opens its own review.
    ASSERT_TRUE(waitUntil([&] { return window() && window()->isVisible(); }));
    EXPECT_EQ(run->noteFile(), next);
    // Only the new round's review captured the screen; the round that was waiting never did.
    EXPECT_EQ(platform.capture->requests.size(), 1);
}

TEST_F(AutofixReviewTest, SendingBackRunsTheNextRoundForThatPinUntilTheLimit)
{
    // Next moves to pin 2 first, so the text sent back goes with that pin's id.
    runRound(1);
    window()->nextButton->click();
    window()->sendBackField->setText(QStringLiteral("still too small"));
    window()->sendBackButton->click();
    // Sending back closes the review at once and starts round 2 as running, with the round number
    // shown in the menu row.
    EXPECT_EQ(slot.data(), nullptr);
    EXPECT_EQ(run->round(), 2);
    EXPECT_EQ(states.last(), qMakePair(QStringLiteral("running"), QStringLiteral("自动修复:进行中 第2轮")));
    ASSERT_TRUE(waitUntil([&] { return !run->watching() && window() && window()->isVisible(); }));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("自动修复 第 2 轮"));
    const QList<QByteArray> runs = readTestFile(root.filePath("engine-log.jsonl")).split('\n');
    EXPECT_TRUE(runs[1].contains("still too small")) << runs[1].toStdString();

    window()->sendBackButton->click();
    ASSERT_TRUE(waitUntil([&] { return !run->watching() && window() && window()->isVisible(); }));
    EXPECT_EQ(run->round(), 3);
    // Round 3 is the limit. Sending back from it starts nothing, stops the run as failed and tells
    // the user to finish the rest by hand.
    window()->sendBackButton->click();
    EXPECT_EQ(run->round(), 3);
    EXPECT_FALSE(run->watching());
    EXPECT_EQ(states.last(), qMakePair(QStringLiteral("failed"), QStringLiteral("自动修复:已停止")));
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("已到 3 轮"), QStringLiteral("自动修复停止。剩下的钉请手工处理。")));
}

TEST_F(AutofixReviewTest, OpenFileOpensOnlyAFileOfTheProject)
{
    plan(QJsonObject{{"write", QJsonObject{{"src/app.py", "size = 14\n"}}}});
    runRound(1);
    window()->openButton->click();
    // The path is made canonical before it is opened, and it points inside the project.
    EXPECT_EQ(opened, QStringList{QFileInfo(project + "/src/app.py").canonicalFilePath()});
    // A summary naming a file outside the project.
    writeTestFile(runFile("round-1/summary.json"), R"({"pins":[{"id":"1","files":["../../etc/passwd"]}]})");
    review->refreshAutofixImages();
    window()->openButton->click();
    // The count stays at 1, because the path outside the project is refused with a notification
    // instead of being opened.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("没有文件"), QStringLiteral("这颗钉子没有对应到项目里的文件。")));
}

TEST_F(AutofixReviewTest, RevertUndoesTheRoundOnceAndNotWhileItRuns)
{
    plan(QJsonObject{{"write", QJsonObject{{"src/app.py", "size = 14\n"}}}});
    runRound(1);
    // revertFinished carries a bool that tells whether the helper reverted the round.
    QSignalSpy done(review, &AutofixReview::revertFinished);
    window()->revertButton->click();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(readTestFile(project + "/src/app.py"), "size = 10\n");
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("已撤回本轮"), QStringLiteral("项目已回到这一轮之前。")));
    EXPECT_EQ(window()->statusLabel->text(), QStringLiteral("已改 · 已撤回"));
    // The same round again is refused.
    window()->revertButton->click();
    EXPECT_EQ(notes.last().first, QStringLiteral("不能撤回"));
    EXPECT_EQ(done.count(), 1);

    // While a round runs, no revert.
    plan(QJsonObject{{"sleep", 2}});
    run->launchAutofix(noteFile, 2, {}, {});
    // Called right after launchAutofix, while the run is still watching round 2.
    review->autofixRevertRound();
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("不能撤回"), QStringLiteral("这一轮还在进行，等它结束后再撤回。")));
    // Waits for the sleeping round to end so that teardown does not cut it off.
    ASSERT_TRUE(waitUntil([&] { return !run->watching(); }));
}

TEST_F(AutofixReviewTest, ARevertTheToolRefusesIsReportedAsFailed)
{
    plan(QJsonObject{{"write", QJsonObject{{"src/app.py", "size = 14\n"}}}});
    runRound(1);
    // The file was changed after the round, so the helper refuses to revert and leaves the new
    // content in place.
    writeTestFile(project + "/src/app.py", "size = 99\n");   // changed after the round: the helper refuses
    QSignalSpy done(review, &AutofixReview::revertFinished);
    window()->revertButton->click();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("撤回失败"), QStringLiteral("查看 ~/.quillfen/runs/tavu-20261216-101500/round-1")));
    EXPECT_EQ(readTestFile(project + "/src/app.py"), "size = 99\n");

    // Without a run, or without the tool.
    tool.reset();
    review->autofixRevertRound();
    EXPECT_EQ(notes.last(), qMakePair(QStringLiteral("没有可撤回的一轮"), QStringLiteral("先跑完一次自动修复。")));
}

TEST_F(AutofixReviewTest, ACaptureThatFailsStillShowsTheReview)
{
    // With the capture failing, the review still opens: a 截图失败 notification appears, the after
    // view is empty, and no after.png is written.
    platform.capture->fail = true;
    runRound(1);
    EXPECT_TRUE(titles().contains(QStringLiteral("截图失败")));
    EXPECT_TRUE(window()->afterView->image().isNull());
    EXPECT_FALSE(window()->beforeView->image().isNull());
    EXPECT_FALSE(QFile::exists(runFile("round-1/after.png")));
}

TEST(RunState, TheStatusItemAndTheRunRowShowTheState)
{
    FakePlatform platform;
    TavuController controller;
    controller.setupStatusBar();
    ASSERT_TRUE(controller.runMenuItem);
    struct Case {
        const char* state;
        const char* row;
        const char* title;
        const char* shownRow;
    };
    // Each case gives the state, the row text passed in, the expected status title and the row
    // shown. An empty row falls back to the state's own text, and an unknown state shows as idle.
    const Case cases[] = {
        {"running", "自动修复:进行中 第2轮", " 修复中", "自动修复:进行中 第2轮"},
        {"done", "", " 待确认", "自动修复:待确认"},
        {"failed", "", " 失败", "自动修复:失败"},
        {"failed", "自动修复:已停止", " 失败", "自动修复:已停止"},
        {"idle", "", "", "自动修复:空闲"},
        {"other", "", "", "自动修复:空闲"},
    };
    for (const Case& c : cases) {
        // The icon is counted as set exactly once per call, and it must match statusIcon for that
        // state when both are drawn at 18 pixels.
        const int before = platform.statusItem->iconChanges;
        controller.applyRunState(QString::fromUtf8(c.state), QString::fromUtf8(c.row));
        EXPECT_EQ(platform.statusItem->currentTitle, QString::fromUtf8(c.title)) << c.state;
        EXPECT_EQ(controller.runMenuItem->text(), QString::fromUtf8(c.shownRow)) << c.state;
        EXPECT_EQ(platform.statusItem->iconChanges, before + 1);
        EXPECT_EQ(platform.statusItem->icon.pixmap(18).toImage(), controller.statusIcon(QString::fromUtf8(c.state)).pixmap(18).toImage());
    }
}
