/*
 * Drives the controller's writeSession on a real annotation window whose hooks are replaced by
 * recorders, then inspects the events list, the files under the output folder and the captured
 * bytes. Each hook appends a word to events. The prompt and publish hooks also record whether the
 * overlay still exists, which exposes the order of redaction, baseline, copying, closing,
 * publishing and automatic runs. Tests cover which hand-off follows each mix of copy, force and
 * automatic mode, along with redaction, step images, names that never collide and failed writes.
 * Logging, file permissions and the wait for text recognition are covered as well.
 */
#include "app/StderrCapture.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A controller with an open overlay, its hand-off hooks replaced by a recorder.
class NoteSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each SetUp call takes a fresh folder from the shared counter, so loops that call SetUp
        // again never see notes from earlier cases.
        root = QDir(testRoot()).filePath(QStringLiteral("note-session-%1").arg(++counter));
        QDir(root).removeRecursively();
        c.outputRoot = root + "/out";
        // Screen and image are the same size at scale 1, so pixel and point positions agree.
        c.screenW = c.imgW = 800;
        c.screenH = c.imgH = 600;
        c.scale = c.scaleY = 1.0;
        // With recognition already done, writeSession does not wait; the recognition tests set
        // this back to false.
        c.ocrDone = true;
        auto log = [this](const QString& what) { events << what; };
        c.hooks.redactEnabled = [this] { return redact; };
        c.hooks.redactSession = [log] {
            log("redact");
            return true;
        };
        c.hooks.handoffRules = [] { return QStringLiteral("be careful"); };
        c.hooks.syncProject = [] { return QStringLiteral("team-a"); };
        c.hooks.autoModeOn = [this] { return autoMode; };
        c.hooks.recordHandoffBaseline = [log] { log("baseline"); };
        c.hooks.copyPrompt = [this, log](const QByteArray& bytes) {
            promptBytes = bytes;
            // Recording whether the overlay is still open shows whether the prompt was copied
            // before or after the overlay closed.
            log(overlayStillOpen() ? "prompt (overlay open)" : "prompt");
        };
        c.hooks.startAutoFixAfterSend = [this, log](const QJsonObject&, const QString& file, const QByteArray&) {
            autofixFile = file;
            log("autofix");
        };
        c.hooks.notifyUser = [this, log](const QString& title, const QString& body) {
            notified << title + " | " + body;
            log("notify");
        };
        c.hooks.publishToTeam = [this, log](const QJsonObject&, const QByteArray& bytes, const QString& file,
                                            const std::optional<QString>& shot) {
            publishedBytes = bytes;
            publishedFile = file;
            publishedShot = shot;
            log(overlayStillOpen() ? "publish (overlay open)" : "publish");
        };
    }

    void TearDown() override
    {
        // Deleting an overlay a test left open, then flushing deferred deletes, keeps windows from
        // outliving the test.
        delete c.overlay;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList notified;
    bool overlayStillOpen() const { return c.overlay != nullptr; }

    AnnotationView* open()
    {
        c.overlay = new AnnotationWindow(QRectF(0, 0, 800, 600));
        window = c.overlay;
        return c.overlay->tavuView();
    }

    void write(bool copy, bool force)
    {
        // Flushing deferred deletes right after the call means any deletion the call scheduled has
        // happened before the test checks window.
        c.writeSession(copy, force, [this] { events << "done"; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList notes() const
    {
        // Sorted by name, which need not be the order in which the notes were written.
        return QDir(root + "/out/notes").entryList({"tavu-*.json"}, QDir::Files, QDir::Name);
    }

    QJsonObject noteAt(int i) const
    {
        return QJsonDocument::fromJson(readTestFile(root + "/out/notes/" + notes().value(i))).object();
    }

    // Shared across every test in the process, so folder names never repeat within one run.
    static inline int counter = 0;
    FakePlatform platform;
    TavuController c;
    QString root;
    QPointer<AnnotationWindow> window;
    bool redact = false;
    bool autoMode = false;
    QStringList events;
    QByteArray promptBytes, publishedBytes;
    QString autofixFile, publishedFile;
    std::optional<QString> publishedShot;
};

} // namespace

TEST_F(NoteSession, WithoutOverlayOnlyTheCompletionRuns)
{
    // Even with automatic mode on and a forced run, no overlay means no note and no hooks, only
    // the completion callback.
    autoMode = true;
    write(true, true);
    EXPECT_EQ(events, QStringList{"done"});
    EXPECT_TRUE(notes().isEmpty());
}

TEST_F(NoteSession, HandOffFollowsCopyForceAndAutomaticMode)
{
    struct Case {
        const char* what;
        bool copy, force, autoMode, pin;
        QStringList events;
    };
    // In every case baseline comes first and publishing follows the close. A manual-mode prompt
    // comes before the close, while automatic mode without pins copies the prompt after
    // publishing. Without copy there is neither a prompt nor a run.
    const Case cases[] = {
        {"copy, manual mode: prompt before the overlay closes", true, false, false, true,
         {"baseline", "prompt (overlay open)", "publish", "done"}},
        {"copy, automatic mode, pins: autofix run", true, false, true, true,
         {"baseline", "publish", "autofix", "done"}},
        {"copy, forced autofix: run even in manual mode", true, true, false, true,
         {"baseline", "publish", "autofix", "done"}},
        {"automatic mode without pins: prompt instead of a run", true, false, true, false,
         {"baseline", "publish", "prompt", "done"}},
        {"scripted session: nothing copied, nothing run", false, true, true, true,
         {"baseline", "publish", "done"}},
    };
    for (const Case& k : cases) {
        // SetUp is rerun for a fresh folder and fresh hooks. events is cleared separately because
        // SetUp leaves it alone.
        SetUp();
        events.clear();
        autoMode = k.autoMode;
        AnnotationView* view = open();
        if (k.pin)
            view->items << PinRecord(1, 10, 10, "x");
        write(k.copy, k.force);
        EXPECT_EQ(events, k.events) << k.what;
        EXPECT_EQ(c.overlay, nullptr) << k.what;
        EXPECT_TRUE(window.isNull()) << k.what;
        ASSERT_EQ(notes().size(), 1) << k.what;
        const QString file = root + "/out/notes/" + notes().first();
        EXPECT_EQ(publishedFile, file) << k.what;
        // The published and copied bytes must be exactly the bytes of the written note.
        EXPECT_EQ(publishedBytes, readTestFile(file)) << k.what;
        if (k.events.contains("autofix")) {
            EXPECT_EQ(autofixFile, file) << k.what;
        }
        if (k.events.filter("prompt").size()) {
            EXPECT_EQ(promptBytes, readTestFile(file)) << k.what;
        }
    }
}

TEST_F(NoteSession, RedactsBeforeBuildingAndDropsTheScreenshot)
{
    redact = true;
    AnnotationView* view = open();
    view->items << PinRecord(1, 10, 10, "secret");
    // This redaction hook rewrites the pin's recognised text. Seeing the rewritten text in the
    // note proves redaction runs before the document is built.
    c.hooks.redactSession = [this, view] {
        events << "redact";
        std::get<PinRecord>(view->items[0]).ocrNearby = "█";
        return true;
    };
    // writeSession clears the in-memory capture. The screenshot name still stays in the note, and
    // the full path reaches the publish hook.
    c.shotCG = QImage(800, 600, QImage::Format_RGB32);
    c.shotURL = root + "/out/shots/tavu-20260101-000000.png";
    write(false, false);
    EXPECT_EQ(events.first(), "redact");
    EXPECT_FALSE(c.shotCG.has_value());
    const QJsonObject note = noteAt(0);
    EXPECT_EQ(note["pins"].toArray().at(0).toObject()["ocr_nearby"].toString(), "█");
    EXPECT_EQ(note["redacted"], QJsonValue(true));
    EXPECT_EQ(note["screen_capture_ok"], QJsonValue(true));
    EXPECT_EQ(note["screenshot"], QJsonValue("tavu-20260101-000000.png"));
    EXPECT_EQ(note["project"], QJsonValue("team-a"));
    EXPECT_EQ(note["handoff_rules"], QJsonValue("be careful"));
    EXPECT_FALSE(note["machine"].toString().isEmpty());
    EXPECT_EQ(publishedShot, c.shotURL);
}

TEST_F(NoteSession, StepFilesAreWrittenBesideTheNote)
{
    AnnotationView* view = open();
    // Two step marks, the second near the lower right corner, give two images whose sizes are
    // fixed here, plus sop.md and repro.json beside the note.
    view->stepMarks = {QPoint(100, 50), QPoint(700, 500)};
    c.shotCG = QImage(800, 600, QImage::Format_RGB32);
    write(false, false);
    const QString dir = root + "/out/notes/";
    EXPECT_EQ(QImage(dir + "step-1.png").size(), QSize(480, 320));
    EXPECT_EQ(QImage(dir + "step-2.png").size(), QSize(340, 260));
    EXPECT_TRUE(QFileInfo::exists(dir + "sop.md"));
    EXPECT_TRUE(QFileInfo::exists(dir + "repro.json"));
}

TEST_F(NoteSession, SessionsInOneSecondKeepEveryNote)
{
    // Three writes in quick succession would share a time-based name, so each must get a file of
    // its own.
    for (int i = 0; i < 3; ++i) {
        open()->items << PinRecord(1, i, i, "x");
        write(false, false);
    }
    ASSERT_EQ(notes().size(), 3);
    QList<int> xs;
    for (int i = 0; i < 3; ++i)
        xs << noteAt(i)["pins"].toArray().at(0).toObject()["x_px"].toInt();
    // Sorting the x values avoids depending on how the suffixed names sort.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (QList<int>{0, 1, 2}));
}

TEST_F(NoteSession, UnwritableNoteIsCopiedButNeitherRunNorRecordedAndTheUserIsTold)
{
    struct Case {
        const char* what;
        bool copy, autoMode;
        QStringList events;
    };
    const Case cases[] = {
        {"manual mode: the prompt carries the note's bytes", true, false, {"prompt (overlay open)", "notify", "done"}},
        {"automatic mode: no run on a note that is not there", true, true, {"prompt (overlay open)", "notify", "done"}},
        {"scripted session: only the notification", false, true, {"notify", "done"}},
    };
    for (const Case& k : cases) {
        SetUp();
        events.clear();
        notified.clear();
        promptBytes.clear();
        autoMode = k.autoMode;
        // A plain file where the output folder belongs makes creating the notes folder fail.
        writeTestFile(root + "/out", "a file where the output folder should be");
        open()->items << PinRecord(1, 10, 10, "x");
        // A note that was never written gets no baseline, publish or automatic run. A prompt still
        // carries the built bytes when copy is set, and exactly one notification names the
        // intended path.
        write(k.copy, false);
        EXPECT_TRUE(c.lastNoteWriteFailed) << k.what;
        EXPECT_EQ(events, k.events) << k.what;
        EXPECT_EQ(c.overlay, nullptr) << k.what;
        EXPECT_EQ(promptBytes.isEmpty(), !k.copy) << k.what;
        if (k.copy) {
            EXPECT_EQ(QJsonDocument::fromJson(promptBytes).object()["pins"].toArray().size(), 1) << k.what;
        }
        ASSERT_EQ(notified.size(), 1) << k.what;
        EXPECT_TRUE(notified[0].contains("could not be saved")) << notified[0].toStdString();
        EXPECT_TRUE(notified[0].contains(root + "/out/notes/tavu-")) << notified[0].toStdString();
    }
}

TEST_F(NoteSession, AWrittenNoteLogsOneLineWithItsPath)
{
    open();
    // Capture starts just before writing, so only this write's lines are counted.
    StderrCapture log;
    write(false, false);
    EXPECT_FALSE(c.lastNoteWriteFailed);
    ASSERT_EQ(notes().size(), 1);
    const QString text = log.text();
    EXPECT_EQ(text.count("quillfen: session note written to " + root + "/out/notes/" + notes().value(0) + "\n"), 1)
        << text.toStdString();
    // Checks that no other line mentions the session note.
    EXPECT_EQ(text.count("session note"), 1) << text.toStdString();
}

TEST_F(NoteSession, NotesAndTheirFoldersArePrivate)
{
    AnnotationView* view = open();
    view->stepMarks = {QPoint(100, 50)};
    c.shotCG = QImage(800, 600, QImage::Format_RGB32);
    write(false, false);
    const QString dir = root + "/out/notes/";
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The mask covers Qt's group and other permission bits. None may be set on the folder or on
    // any file, and each file must be readable and writable by its owner.
    EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, QFileDevice::Permissions()) << "folder";
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        const auto perms = QFileInfo(dir + name).permissions();
        EXPECT_EQ(perms & 0x0077, QFileDevice::Permissions()) << name.toStdString();
        EXPECT_EQ(perms & owner, owner) << name.toStdString();
    }
}

TEST_F(NoteSession, RecognitionWaitEndsAtTheDeadline)
{
    // The pin still holds the placeholder and recognition is not done, so writeSession waits up to
    // recognitionWaitMs before building.
    open()->items << PinRecord(1, 10, 10, QStringLiteral("OCR\u2026"));
    c.ocrDone = false;
    c.recognitionWaitMs = 500;
    bool waited = false, late = false;
    QObject scope;   // the timers die with the test
    // The 300 ms timer firing shows the event loop keeps running during the wait; the 6000 ms
    // timer must not fire.
    QTimer::singleShot(300, &scope, [&] { waited = true; });
    QTimer::singleShot(6000, &scope, [&] { late = true; });
    write(false, false);
    EXPECT_TRUE(waited);   // the main loop ran while waiting
    EXPECT_FALSE(late);    // and the wait gave up long before this
    EXPECT_EQ(events.last(), "done");
    EXPECT_EQ(notes().size(), 1);
    // the placeholder is only ever shown: a pin whose recognition did not finish has no text
    EXPECT_EQ(noteAt(0)["pins"].toArray().at(0).toObject()["ocr_nearby"].toString(), QString());
}

TEST_F(NoteSession, RecognitionThatDeliversEndsTheWaitAndReachesTheNote)
{
    open()->items << PinRecord(1, 100, 100, QStringLiteral("OCR\u2026"));
    c.ocrDone = false;
    bool late = false;
    QObject scope;
    // After 100 ms an item at (110, 100) is delivered, 10 pixels from the pin. The wait ends and
    // that text becomes ocr_nearby.
    QTimer::singleShot(100, &scope, [&] {
        c.ocrItems = {OcrTextItem{QStringLiteral("Save"), 110, 100, 40, 12}};
        c.ocrDone = true;
    });
    QTimer::singleShot(1100, &scope, [&] { late = true; });
    write(false, false);
    EXPECT_FALSE(late);
    EXPECT_EQ(noteAt(0)["pins"].toArray().at(0).toObject()["ocr_nearby"].toString(), "Save");
}
