// Pin verification offscreen: the newest note's pin before and after in the verification window, the answers
// written into the note and posted to a loopback team server, the empty states and the failures.
#include "app/AlertSeam.h"
#include "app/PinVerifier.h"
#include "app/ScaledImageView.h"
#include "app/TeamSync.h"
#include "app/VerifyWindow.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include "fakes/FakePlatform.h"
#include "fakes/TeamServer.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {
// Parses a JSON literal; text that is not valid JSON yields an empty object, because
// QJsonDocument::fromJson returns a null document.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

const QString noteId = QStringLiteral("tavu-20261216-101010");
// The fake credential store holds the team token under this key, and the posts are expected to
// carry it as "Bearer s3cret".
const QString storeKey = QStringLiteral("Quillfen team server/team-token");

// Pin 2 (the first "ai-fixed") sat at (400, 300) in the session screenshot, at the middle of the editor
// window, which has since moved to (300, 200) on a 1440x900 screen at 2 pixels per point: (1000, 700) now.
const char* const noteJson = R"({"screenshot":"tavu-20261216-101010.png","title":"kept",
    "pins":[{"id":1,"status":"open","x_px":100,"y_px":100},
            {"id":2,"status":"ai-fixed","x_px":400,"y_px":300,"note":"button too small",
             "window":{"owner":"Editor","title":"main.c"},"window_nx":0.5,"window_ny":0.5},
            {"id":3,"status":"ai-fixed","x_px":10,"y_px":10}]})";

// Each test gets a fresh output folder with one note and its screenshot, a fake screen where the
// note's window has moved, server sharing aimed at the loopback fake, and a verifier whose hooks
// send capture, alerts and posts into the fakes.
class PinVerifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en")});
        outputRoot = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(outputRoot + QStringLiteral("/notes"));
        QDir().mkpath(outputRoot + QStringLiteral("/shots"));
        noteFile = outputRoot + QStringLiteral("/notes/") + noteId + QStringLiteral(".json");
        writeJsonFileAtomic(noteFile, obj(noteJson));
        // The screenshot is 2880x1800, that is, 1440x900 points at 2 pixels per point. The 20x20
        // red square covers pixels 390 to 410 by 290 to 310, centred on pin 2 at (400, 300).
        QImage shot(2880, 1800, QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter(&shot).fillRect(390, 290, 20, 20, Qt::red);
        shot.save(outputRoot + QStringLiteral("/shots/") + noteId + QStringLiteral(".png"));

        QImage now(2880, 1800, QImage::Format_RGB32);
        now.fill(Qt::blue);
        // The green square is centred on (1000, 700): the window's middle is (300 + 400/2, 200 +
        // 300/2) = (500, 350) points, times 2.
        QPainter(&now).fillRect(990, 690, 20, 20, Qt::green);
        platform.capture->image = now;
        // The window has id 42, sits at (300, 200) in points and is 400x300, with the owner and
        // title named in pin 2's window record.
        platform.windowList->windows = {FakeWindowList::window(42, 300, 200, 400, 300, "Editor", "main.c")};

        env.set("QUILLFEN_MODE", "server");
        env.set("QUILLFEN_TEAM_URLS", server.base());
        // The project name is what the posted body carries as "project".
        env.set("QUILLFEN_PROJECT_NAME", "web");
        platform.credentials->secrets.insert(storeKey, QStringLiteral("s3cret"));

        // Every alert is recorded instead of shown, so no dialog blocks the test and each test can
        // inspect the texts.
        setAlertPresenter([this](const AlertSpec& spec) {
            alerts.append(spec);
            return 0;
        });
        PinVerifier::Options o;
        // The verifier's window goes into this slot; TearDown deletes whatever is still there.
        o.windowSlot = &slot;
        o.outputRoot = [this] { return outputRoot; };
        // The requested area in points is multiplied by the scale to get the pixel size the fake
        // capture records, e.g. 1440x900 at 2 gives 2880x1800.
        o.captureDisplay = [this](quint32 id, QRectF wanted, double scale, std::function<void(std::optional<QImage>)> done) {
            platform.capture->capture(id, wanted, (wanted.size() * scale).toSize(), std::move(done));
        };
        o.alert = [](const QString& message, const QString& informative) { showAlert({message, informative, {"OK"}}); };
        // Posts go through TeamSync, so runsInFlight counts them and waitForPosts can wait for
        // them.
        o.postPinStatus = [this](const QString& note, const QString& pin, const QString& status) {
            team.reportPinStatus(note, pin, status);
        };
        verifier = std::make_unique<PinVerifier>(std::move(o));
    }
    void TearDown() override
    {
        setAlertPresenter(nullptr);
        // If the widget is already gone, the QPointer is null and deleting a null pointer does
        // nothing.
        delete slot.data();
        quillfenSetSystemLanguages(std::nullopt);
    }

    // Picks the verify row and waits for the window.
    VerifyWindow* verify()
    {
        // The spy is created before recaptureLast, so a shown signal emitted during that call is
        // not missed.
        QSignalSpy shown(verifier.get(), &PinVerifier::shown);
        verifier->recaptureLast();
        // After 10 seconds a null pointer is returned, so callers fail on an ASSERT instead of
        // crashing.
        if (!shown.wait(10000))
            return nullptr;
        return verifier->window();
    }
    QJsonObject pin(int index) const
    {
        // Reads the note from disk on each call, so it shows what was really written.
        return readJsonObjectFile(noteFile).value()["pins"].toArray()[index].toObject();
    }
    // Waits until every status post has ended.
    void waitForPosts()
    {
        // Posts finish asynchronously; this waits up to 20 seconds for TeamSync to report none
        // running.
        EXPECT_TRUE(QTest::qWaitFor([&] { return team.runsInFlight() == 0; }, 20000));
    }
    // The stored image is named after the note and the pin id, e.g.
    // verify-tavu-20261216-101010-2.png for pin 2.
    QString imagePath() const { return outputRoot + QStringLiteral("/shots/verify-") + noteId + QStringLiteral("-2.png"); }

    FakePlatform platform;
    TeamServer server;
    ScopedEnv env;
    QTemporaryDir dir;
    QString outputRoot;
    QString noteFile;
    // The QPointer becomes null once the widget in it is deleted, which the tests use as "no
    // window".
    QPointer<QWidget> slot;
    TeamSync team;
    // Declared after team, so it is destroyed first; its post hook calls into team.
    std::unique_ptr<PinVerifier> verifier;
    QList<AlertSpec> alerts;
};
} // namespace

TEST_F(PinVerifyTest, TheFixedPinShowsBeforeAndAfterWhereItsWindowIsNow)
{
    VerifyWindow* w = verify();
    ASSERT_TRUE(w);
    EXPECT_EQ(slot.data(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("复核 ") + noteId);
    EXPECT_EQ(w->size(), QSize(980, 460));
    EXPECT_EQ(w->beforeHeading->text(), QStringLiteral("改前"));
    EXPECT_EQ(w->afterHeading->text(), QStringLiteral("改后"));
    EXPECT_EQ(w->confirmButton->text(), QStringLiteral("确认修好"));
    EXPECT_EQ(w->sendBackButton->text(), QStringLiteral("打回此钉"));
    EXPECT_EQ(w->confirmButton->geometry(), QRect(300, 412, 140, 32));
    EXPECT_EQ(w->sendBackButton->geometry(), QRect(460, 412, 140, 32));
    // Index 1 is pin 2, the first "ai-fixed" pin. Pin 1 is open and is skipped, and pin 3 comes
    // later.
    EXPECT_EQ(verifier->verifyPinIndex, 1);
    EXPECT_EQ(verifier->verifyPinId, QStringLiteral("2"));
    EXPECT_EQ(verifier->verifyNoteId, noteId);
    EXPECT_EQ(verifier->verifyNoteURL, noteFile);

    // Before: around the pin in the session screenshot; after: around where its window is now.
    const QImage before = w->beforeView->image();
    const QImage after = w->afterView->image();
    // Both crops are 480x320 around their point, so the centre pixel (240, 160) is the pin's old
    // place in the screenshot, (400, 300), and its new place on the screen now, (1000, 700).
    EXPECT_EQ(before.size(), QSize(480, 320));
    EXPECT_EQ(before.pixelColor(240, 160), QColor(Qt::red));
    EXPECT_EQ(after.size(), QSize(480, 320));
    EXPECT_EQ(after.pixelColor(240, 160), QColor(Qt::green));
    // The capture was of the screen under the pointer, at its pixel size.
    ASSERT_EQ(platform.capture->requests.size(), 1);
    // One capture of the whole screen at its pixel size; the crops are cut from it.
    EXPECT_EQ(platform.capture->requests[0].pixelSize, QSize(2880, 1800));

    // The after crop is kept as the verification image.
    const QImage stored(imagePath());
    EXPECT_EQ(stored.size(), QSize(480, 320));
    EXPECT_EQ(stored.pixelColor(240, 160), QColor(Qt::green));

    // As the user sees it: before on the left, after on the right, the answers below.
    const QImage seen = w->grab().toImage();
    // grab renders the window offscreen, so the check covers what each view paints, not only the
    // images it holds.
    EXPECT_EQ(seen.pixelColor(w->beforeView->geometry().center()), QColor(Qt::red));
    EXPECT_EQ(seen.pixelColor(w->afterView->geometry().center()), QColor(Qt::green));
    // The rendering is saved under the test root for a person to inspect.
    seen.save(QDir(testRoot()).filePath(QStringLiteral("verify-window.png")));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PinVerifyTest, AClosedWindowCutsAtTheOldPlaceAndNoScreenshotSaysSo)
{
    // With no matching window, the after crop is cut at the pin's old pixel place in the new
    // capture, which is plain blue there.
    platform.windowList->windows.clear();
    QJsonObject note = obj(noteJson);
    // Without a screenshot the before view has no image, and its heading says so.
    note.remove(QStringLiteral("screenshot"));
    writeJsonFileAtomic(noteFile, note);
    VerifyWindow* w = verify();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->beforeHeading->text(), QStringLiteral("改前（没有底图）"));
    EXPECT_TRUE(w->beforeView->image().isNull());
    EXPECT_EQ(w->afterView->image().pixelColor(240, 160), QColor(Qt::blue));
    EXPECT_EQ(w->afterView->image().size(), QSize(480, 320));
}

TEST_F(PinVerifyTest, AnswersAreWrittenIntoTheNoteAndPostedToTheTeamServer)
{
    struct Case {
        const char* name;
        // A pointer to member lets one loop click either button on each new window.
        QPushButton* VerifyWindow::*button;
        const char* status;
    };
    const Case cases[] = {
        {"confirm", &VerifyWindow::confirmButton, "confirmed"},
        {"send back", &VerifyWindow::sendBackButton, "open"},
    };
    int posts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The note is rewritten each round, because the previous answer changed pin 2.
        writeJsonFileAtomic(noteFile, obj(noteJson));
        VerifyWindow* w = verify();
        ASSERT_TRUE(w);
        // The window may be deleted when answered, so it is only touched through a QPointer.
        QPointer<VerifyWindow> shown(w);
        QTest::mouseClick(w->*c.button, Qt::LeftButton);
        EXPECT_FALSE(slot);
        // Either the window is deleted or it is hidden.
        EXPECT_TRUE(!shown || !shown->isVisible());

        // Only the verified pin changes.
        QJsonObject expected = obj(noteJson);
        QJsonArray pins = expected["pins"].toArray();
        QJsonObject p = pins[1].toObject();
        p.insert("status", c.status);
        // The verification field holds the image file name, not its path.
        p.insert("verification", QStringLiteral("verify-") + noteId + QStringLiteral("-2.png"));
        pins.replace(1, p);
        expected.insert("pins", pins);
        // The whole note is compared, so a change to any other pin or field fails the test.
        EXPECT_EQ(readJsonObjectFile(noteFile).value(), expected);

        waitForPosts();
        // Each answer adds exactly one request to the server's record.
        ASSERT_EQ(server.requests().size(), ++posts);
        const FakeHttpRequest& r = server.requests().last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/api/pins/by-note/" + noteId.toUtf8() + "/2/status");
        EXPECT_EQ(r.headers.value("authorization"), "Bearer s3cret");
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object(), QJsonObject({{"status", c.status}, {"project", "web"}}));
    }
    // Sending back starts nothing else: no further capture, no window.
    EXPECT_EQ(platform.capture->requests.size(), 2);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(PinVerifyTest, WithoutSharingByServerNothingIsPosted)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* urls;
    };
    const Case cases[] = {
        {"folder", "folder", nullptr},
        {"local", "local", nullptr},
        {"server without servers", "server", " , "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.set("QUILLFEN_MODE", c.mode);
        // A null urls entry removes the variable, so an earlier round cannot leak into this one.
        if (c.urls)
            env.set("QUILLFEN_TEAM_URLS", c.urls);
        else
            env.unset("QUILLFEN_TEAM_URLS");
        ASSERT_TRUE(verify());
        QTest::mouseClick(verifier->window()->confirmButton, Qt::LeftButton);
        // The answer is still written into the note even though nothing is posted.
        EXPECT_EQ(pin(1)["status"].toString(), QStringLiteral("confirmed"));
        waitForPosts();
    }
    // An extra wait gives any late request time to reach the server before the check that none
    // came.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PinVerifyTest, EmptyStatesShowTheEmptyAlert)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const QString notes = outputRoot + QStringLiteral("/notes");
    const Case cases[] = {
        {"no notes folder", [&] { QDir(notes).removeRecursively(); }},
        {"empty notes folder", [&] { QFile::remove(noteFile); }},
        {"not JSON", [&] { writeTestFile(noteFile, "{not json"); }},
        {"no pins", [&] { writeTestFile(noteFile, R"({"title":"x"})"); }},
        {"empty pins", [&] { writeTestFile(noteFile, R"({"pins":[]})"); }},
        {"a pin that is no object", [&] { writeTestFile(noteFile, R"({"pins":[{"id":1},"x"]})"); }},
        // The session's note was deleted; its step file is the newest JSON file.
        {"only the step file", [&] {
             QFile::remove(noteFile);
             writeTestFile(notes + QStringLiteral("/repro.json"), R"({"pins":[{"id":1}]})");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made again each round, because the previous round removed it.
        QDir().mkpath(notes);
        c.arrange();
        alerts.clear();
        verifier->recaptureLast();
        // The empty alert comes back synchronously from recaptureLast, with no wait needed.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].message, quillfenText("dlg.verify.empty"));
        EXPECT_EQ(alerts[0].informative, quillfenText("dlg.verify.empty_sub"));
        // With English chosen in SetUp, the localized key and the English text must agree.
        EXPECT_EQ(alerts[0].message, QStringLiteral("No pin to verify"));
        QDir(notes).removeRecursively();
    }
    // No empty state captured the screen or opened a window.
    EXPECT_TRUE(platform.capture->requests.isEmpty());
    EXPECT_FALSE(slot);
}

TEST_F(PinVerifyTest, TheNewestNoteByDateIsVerified)
{
    // An older note whose name sorts last.
    const QString older = outputRoot + QStringLiteral("/notes/zzz.json");
    // zzz.json sorts after the session note by name, but it is made an hour older, so only picking
    // by modification time chooses the session note.
    writeTestFile(older, R"({"pins":[{"id":8,"status":"ai-fixed"}]})");
    QFile f(older);
    // QFile::setFileTime works only on an open file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    ASSERT_TRUE(verify());
    EXPECT_EQ(verifier->verifyNoteURL, noteFile);
    EXPECT_EQ(verifier->verifyPinId, QStringLiteral("2"));
}

TEST_F(PinVerifyTest, AFailedCaptureSaysSoAndShowsNothing)
{
    platform.capture->fail = true;
    verifier->recaptureLast();
    // A failed capture is reported asynchronously, so the test waits for the alert.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 5000));
    EXPECT_EQ(alerts[0], (AlertSpec{QStringLiteral("截图失败"),
                                     QStringLiteral("请在系统设置里允许 Quillfen 的屏幕录制，然后重试。"), {"OK"}}));
    // The pause gives a late window time to appear before the check.
    QTest::qWait(100);
    EXPECT_FALSE(slot);
    EXPECT_FALSE(QFile::exists(imagePath()));

    // No screen at all: nothing happens.
    platform.capture->fail = false;
    // With no display to capture, the verifier stays silent: no alert and no window.
    platform.displays->list.clear();
    alerts.clear();
    verifier->recaptureLast();
    QTest::qWait(100);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(slot);
}

TEST_F(PinVerifyTest, TheNoteIsReplacedWholeAndAFailedWriteIsSaidAndNotPosted)
{
    // A reader that opened the note before the answer keeps the whole old note: the file is replaced, not
    // rewritten in place.
    ASSERT_TRUE(verify());
    // The reader opens the note before the answer. Because the file is replaced by a new one,
    // reading afterwards still returns the old bytes; an in-place rewrite would show new or mixed
    // content.
    QFile reader(noteFile);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    const QByteArray old = readTestFile(noteFile);
    QTest::mouseClick(verifier->window()->confirmButton, Qt::LeftButton);
    EXPECT_EQ(reader.readAll(), old);
    EXPECT_EQ(pin(1)["status"].toString(), QStringLiteral("confirmed"));
    waitForPosts();
    ASSERT_EQ(server.requests().size(), 1);

    // A note that cannot be written (files are limited to a few bytes): the user is told, the note keeps
    // its old content and the team hears nothing.
    writeJsonFileAtomic(noteFile, obj(noteJson));
    ASSERT_TRUE(verify());
    const QByteArray before = readTestFile(noteFile);
    // SIGXFSZ is ignored, so going over the size limit makes the write fail instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit tiny = limit;
    // 16 bytes is far smaller than the note, so writing the answer must fail.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QTest::mouseClick(verifier->window()->confirmButton, Qt::LeftButton);
    // The limits are restored right after the click, so later file writes in the test are not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("复核没有写入"));
    // The explanation names the note file that could not be written.
    EXPECT_TRUE(alerts[0].informative.contains(noteFile));
    EXPECT_EQ(readTestFile(noteFile), before);
    EXPECT_FALSE(slot);
    waitForPosts();
    QTest::qWait(200);
    // Still only the one request from the first answer.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(PinVerifyTest, ANoteThatChangedBeforeTheAnswerIsNotWrittenOrPosted)
{
    ASSERT_TRUE(verify());
    // The note is changed between showing the window and answering, and pin 2 is gone from it.
    writeTestFile(noteFile, R"({"pins":[{"id":1}]})");
    QTest::mouseClick(verifier->window()->sendBackButton, Qt::LeftButton);
    // The answer is not applied: the file keeps the content written just before.
    EXPECT_EQ(readJsonObjectFile(noteFile).value(), obj(R"({"pins":[{"id":1}]})"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("复核没有写入"));
    EXPECT_FALSE(slot);
    waitForPosts();
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PinVerifyTest, TheWindowTakesTheSlotAndItsCloseButtonWritesNothing)
{
    // A window already in the slot (the review's) gives way.
    auto* review = new QWidget;
    review->show();
    slot = review;
    QPointer<QWidget> previous(review);
    VerifyWindow* w = verify();
    ASSERT_TRUE(w);
    EXPECT_EQ(slot.data(), w);
    // The old window may be deleted later rather than at once, so the test waits for the QPointer
    // to clear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !previous; }, 2000));

    // Closing with the close button: it stays in the slot, nothing is written or sent.
    const QByteArray note = readTestFile(noteFile);
    // Closed through close(), not through either answer button.
    w->close();
    EXPECT_EQ(slot.data(), w);
    EXPECT_EQ(readTestFile(noteFile), note);

    // A second verification replaces it.
    VerifyWindow* again = verify();
    ASSERT_TRUE(again);
    EXPECT_EQ(slot.data(), again);
    QTest::qWait(100);
    // Neither the closed window nor the replacement posted anything.
    EXPECT_TRUE(server.requests().isEmpty());
}
