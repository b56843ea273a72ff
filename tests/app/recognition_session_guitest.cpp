// Recognition across a whole session with the real controller: the early reading when the session opens, the
// bounded wait with its cue, nearby texts in the note, sessions kept apart, and shutting down while it reads.
#include "app/ScreenRecognition.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "core/Settings.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QRectF kScreen(0, 0, 800, 600);

QImage screenOf(QColor colour)
{
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The fake recogniser reads a red screen as "Alpha" and a blue one as "Beta", both right at the pin below.
QList<OcrTextItem> readColour(const QImage& image)
{
    const QColor c = image.pixelColor(0, 0);
    const QString word = c == Qt::red ? QStringLiteral("Alpha") : c == Qt::blue ? QStringLiteral("Beta") : QString();
    if (word.isEmpty())
        return {};
    return {OcrTextItem{word, 200, 200, 60, 14}};
}

class RecognitionSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.displays->list = {{1, QStringLiteral("main"), kScreen, 1.0}};
        platform.displays->pointerAt = QPointF(10, 10);
        platform.recognizer->answer = readColour;
        updateSettings([](QJsonObject& s) { s.insert(QStringLiteral("screenshot"), true); });
        root = QDir(testRoot()).filePath(QStringLiteral("recognition-session-%1").arg(++counter));
        QDir(root).removeRecursively();
        controller.outputRoot = root;
        QDir().mkpath(root + "/notes");
        QDir().mkpath(root + "/shots");
    }
    void TearDown() override
    {
        updateSettings([](QJsonObject& s) { s.remove(QStringLiteral("screenshot")); });
    }

    // One session over a screen that reads `early` as it opens and `final` at its end, with a pin on the text.
    QJsonObject session(QColor early, QColor final)
    {
        platform.capture->nowImage = screenOf(early);
        platform.capture->image = screenOf(final);
        controller.begin();
        EXPECT_NE(controller.overlay, nullptr);
        if (!controller.overlay)
            return {};
        controller.canvas()->debugAddPin(QPointF(200, 400));   // view points: (200, 200) in pixels
        const int before = int(notes().size());
        bool written = false;
        controller.finish(false, false, [&] { written = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
        EXPECT_EQ(int(notes().size()), before + 1);
        return noteAt(int(notes().size()) - 1);
    }
    QStringList notes() const { return QDir(root + "/notes").entryList({"tavu-*.json"}, QDir::Files, QDir::Name); }
    QJsonObject noteAt(int i) const
    {
        return QJsonDocument::fromJson(readTestFile(root + "/notes/" + notes().value(i))).object();
    }
    static QString nearby(const QJsonObject& note)
    {
        return note["pins"].toArray().at(0).toObject()["ocr_nearby"].toString();
    }

    static inline int counter = 0;
    FakePlatform platform;
    QString root;
    TavuController controller;
};

} // namespace

TEST_F(RecognitionSession, TheScreenIsReadAsTheSessionOpensAndTheNoteGetsTheFinalText)
{
    platform.capture->nowImage = screenOf(Qt::red);
    controller.begin();
    ASSERT_NE(controller.overlay, nullptr);
    ASSERT_EQ(platform.capture->nowRequests.size(), 1);
    EXPECT_EQ(platform.capture->nowRequests[0].pixelSize, QSize(800, 600));
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform.recognizer->calls == 1; }, 5000));
    EXPECT_TRUE(controller.ocrItems.isEmpty());   // the early reading is not the session's result
    controller.cancelSession();

    // What the note says comes from the screenshot at the end, not from the early image.
    const QJsonObject note = session(Qt::red, Qt::blue);
    EXPECT_EQ(nearby(note), QStringLiteral("Beta"));
}

TEST_F(RecognitionSession, TheReadingIsToldTheScreensPixelDensity)
{
    for (double density : {1.0, 2.0}) {
        platform.displays->list = {{1, QStringLiteral("main"), kScreen, density}};
        platform.capture->nowImage = screenOf(Qt::red);
        const int calls = platform.recognizer->calls;
        controller.begin();
        ASSERT_NE(controller.overlay, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return platform.recognizer->calls == calls + 1; }, 5000));
        EXPECT_EQ(platform.recognizer->lastPixelsPerPoint, density);
        controller.cancelSession();
    }
}

TEST_F(RecognitionSession, ScreenshotsOffReadNothingAndTheCameraStartsTheEarlyReading)
{
    updateSettings([](QJsonObject& s) { s.insert(QStringLiteral("screenshot"), false); });
    controller.begin();
    ASSERT_NE(controller.overlay, nullptr);
    EXPECT_TRUE(platform.capture->nowRequests.isEmpty());
    controller.setCaptureThisSession(true);   // the toolbar's camera
    EXPECT_EQ(platform.capture->nowRequests.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return platform.recognizer->calls == 1; }, 5000));
    controller.setCaptureThisSession(false);
    controller.cancelSession();
    EXPECT_EQ(platform.capture->nowRequests.size(), 1);
}

TEST_F(RecognitionSession, PendingRecognitionLeavesTheTextEmptyNeverThePlaceholder)
{
    platform.recognizer->delayMs = 1500;
    controller.recognitionWaitMs = 100;
    platform.capture->nowImage = screenOf(Qt::red);
    platform.capture->image = screenOf(Qt::red);
    controller.begin();
    ASSERT_NE(controller.overlay, nullptr);
    AnnotationView* view = controller.canvas();
    view->debugAddPin(QPointF(200, 400));
    view->items << PinRecord(9, 210, 200, QStringLiteral("OCR\u2026"));   // placed while recognition was pending
    bool written = false;
    controller.finish(false, false, [&] { written = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    const QJsonArray pins = noteAt(0)["pins"].toArray();
    ASSERT_EQ(pins.size(), 2);
    for (const QJsonValue& pin : pins)
        EXPECT_EQ(pin.toObject()["ocr_nearby"].toString(), QString()) << pin.toObject()["id"].toInt();
    EXPECT_FALSE(readTestFile(root + "/notes/" + notes().value(0)).contains("OCR\xE2\x80\xA6"));
}

TEST_F(RecognitionSession, ASecondSessionDuringTheLastOnesRecognitionGetsOnlyItsOwnText)
{
    platform.recognizer->delayMs = 600;
    controller.recognitionWaitMs = 50;
    const QJsonObject first = session(Qt::red, Qt::red);
    EXPECT_EQ(nearby(first), QString());   // written before its recognition ended
    ASSERT_FALSE(controller.ocrDone);

    // The first screen's reading still runs when the second session opens; it must never deliver there.
    controller.recognitionWaitMs = 10000;
    const QJsonObject second = session(Qt::blue, Qt::blue);
    EXPECT_EQ(nearby(second), QStringLiteral("Beta"));
    // Every reading has ended, and what they handed back to the main loop has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.recognition->busy(); }, 5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(controller.ocrItems.size(), 1);
    EXPECT_EQ(controller.ocrItems[0].text, QStringLiteral("Beta"));
}

TEST_F(RecognitionSession, TheWaitShowsItsCueAndTakesItAway)
{
    platform.recognizer->delayMs = 400;
    platform.capture->nowImage = screenOf(Qt::red);
    platform.capture->image = screenOf(Qt::blue);
    controller.begin();
    ASSERT_NE(controller.overlay, nullptr);
    QPointer<AnnotationView> view = controller.canvas();
    ASSERT_TRUE(view->doneBtn);
    std::optional<QString> cueSeen;
    bool doneHeld = false;
    QObject scope;
    QTimer* sample = new QTimer(&scope);
    QObject::connect(sample, &QTimer::timeout, [&] {
        if (view && view->waitText && !cueSeen) {
            cueSeen = view->waitText;
            doneHeld = !view->doneBtn->isEnabled();
        }
    });
    sample->start(20);
    bool cueGoneAtTheEnd = false;
    bool written = false;
    controller.finish(false, false, [&] {
        written = true;
        cueGoneAtTheEnd = view && !view->waitText && view->doneBtn->isEnabled();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    ASSERT_TRUE(cueSeen);
    EXPECT_FALSE(cueSeen->isEmpty());
    EXPECT_TRUE(doneHeld);
    EXPECT_TRUE(cueGoneAtTheEnd);
}

TEST_F(RecognitionSession, ShuttingDownCancelsARunningReadingAndTakesNoNewSession)
{
    platform.recognizer->delayMs = 5000;
    controller.recognitionWaitMs = 50;
    session(Qt::red, Qt::red);
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.recognizer->running > 0; }, 2000));
    EXPECT_TRUE(controller.prepareForExit(2000));
    EXPECT_EQ(platform.recognizer->running, 0);   // nothing left to call into the recogniser
    controller.begin();
    EXPECT_EQ(controller.overlay, nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.ocrDone);   // the cancelled reading never delivered
}
