// Redaction of a whole session through the controller's writer, with the program's own wiring.
#include "app/ControllerWiring.h"
#include "app/RedactMosaic.h"
#include "app/Redactor.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "core/Home.h"
#include "fakes/FakePlatform.h"
#include "support/TestEnv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every pixel a colour of its own, so a mosaic anywhere shows.
QImage screen(int w, int h)
{
    // Red and green repeat every 256 pixels, and blue tells apart the 256-pixel blocks. For
    // example, (300, 10) gives red 44, green 10 and blue 64, so no two pixels of an 800 x 600
    // image match.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 * 64 + y / 256 * 16) % 256));
    return img;
}

// A nullopt note leaves the pin without one, and the written pin then has no "note" key.
PinRecord pin(int id, int x, int y, QString nearby, std::optional<QString> note)
{
    PinRecord p(id, x, y, std::move(nearby));
    p.note = std::move(note);
    return p;
}

class RedactSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Uses the program's own wiring, then replaces the hooks with ones that do nothing, except
        // publishToTeam, which records the screenshot path it is handed.
        wireController(c);
        c.hooks.copyPrompt = [](const QByteArray&) {};
        c.hooks.recordHandoffBaseline = [] {};
        c.hooks.publishToTeam = [this](const QJsonObject&, const QByteArray&, const QString&,
                                       const std::optional<QString>& shot) { publishedShot = shot; };
        // Redaction on through the environment, which the settings file cannot override.
        env.set("QUILLFEN_REDACT", "1");
        c.outputRoot = root.path();
        QDir(root.path()).mkpath("shots");
        // Screen and image are the same size at scale 1, so view points are screenshot pixels.
        c.screenW = c.imgW = 800;
        c.screenH = c.imgH = 600;
        c.scale = c.scaleY = 1.0;
        c.ocrDone = true;
        // Two texts hold personal data and "Save" holds none; together with the face, these are
        // the areas the mosaic must cover.
        platform.recognizer->items = {{"bob@example.com", 200, 100, 150, 20},
                                      {"call 13812345678", 500, 400, 120, 18},
                                      {"Save", 700, 500, 40, 12}};
        platform.faces->faces = {QRect(600, 100, 60, 60)};
    }

    void TearDown() override
    {
        // A reading started during the test must end before the controller and window go away.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.ocrDone; }, 5000));
        delete c.overlay;
        // Runs the deleteLater calls posted while closing, so nothing outlives the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AnnotationView* open()
    {
        c.overlay = new AnnotationWindow(QRectF(0, 0, 800, 600));
        AnnotationView* view = c.overlay->tavuView();
        // The view reaches the controller only through this pointer.
        view->controller = &c;
        return view;
    }

    // Pins, an arrow, boxes and a label, most of them holding something to hide.
    void addMarks(AnnotationView* view)
    {
        // The pin sits inside the address text's area and still holds the pending placeholder. Its
        // window title and page value also carry the address, so every field of a pin is checked.
        PinRecord first = pin(1, 210, 105, "OCR\u2026", "mail bob@example.com or call 13812345678");
        first.windowOwner = "Mail";
        first.windowTitle = "Inbox - bob@example.com";
        first.pageInfo = QJsonObject{{"value", "bob@example.com"}, {"clientX", 12}};
        BoxRecord noted{3, 10, 10, 50, 50, "red", 4, "rect", QString("ask bob@example.com")};
        BoxRecord plain{4, 70, 10, 50, 50, "cyan", 2, "ellipse", std::nullopt};
        // The second pin and the plain box hold nothing to hide; the arrow holds only coordinates,
        // and the label holds an order number.
        view->items = {first, pin(2, 700, 500, "Save", std::nullopt), ArrowRecord{5, 1, 2, 3, 4, "red", 4}, noted,
                       plain, TextRecord{6, 300, 300, 120, 30, QString::fromUtf8("订单号: AB-1234"), "yellow"}};
    }

    void write()
    {
        // Writes at once, then runs the deletions the writer posted.
        c.writeSession(false, false, {});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QJsonObject note() const
    {
        // Exactly one note is expected per test.
        const QDir notes(root.filePath("notes"));
        const QStringList files = notes.entryList({"tavu-*.json"}, QDir::Files);
        EXPECT_EQ(files.size(), 1);
        return QJsonDocument::fromJson(readTestFile(notes.filePath(files.value(0)))).object();
    }

    // Hidden files are listed too, so a hidden unredacted copy would also show.
    QStringList shots() const { return QDir(root.filePath("shots")).entryList(QDir::Files | QDir::Hidden); }

    FakePlatform platform;
    ScopedEnv env;
    QTemporaryDir root;
    TavuController c;
    std::optional<QString> publishedShot;
};

} // namespace

TEST_F(RedactSession, MarksAndScreenshotLeaveTheMachineRedacted)
{
    AnnotationView* view = open();
    addMarks(view);
    // recognition takes longer than the writer's usual wait: with redaction on it still waits for it
    platform.recognizer->delayMs = 1600;
    const QImage original = screen(800, 600);
    // storeShot keeps the image and sets the file path the note will name.
    c.storeShot(original);
    ASSERT_TRUE(c.shotURL);
    const QString shotFile = *c.shotURL;
    write();

    const QJsonObject doc = note();
    EXPECT_EQ(doc["redacted"], QJsonValue(true));
    const QJsonArray pins = doc["pins"].toArray();
    const QJsonObject first = pins[0].toObject();
    EXPECT_EQ(first["note"].toString(), "mail [redacted] or call [redacted]");
    EXPECT_EQ(first["ocr_nearby"].toString(), "[redacted]");
    EXPECT_EQ(first["window"].toObject()["title"].toString(), "Inbox - [redacted]");
    EXPECT_EQ(first["page"].toObject(), (QJsonObject{{"value", "[redacted]"}, {"clientX", 12}}));
    EXPECT_FALSE(pins[1].toObject().contains("note"));
    EXPECT_EQ(pins[1].toObject()["ocr_nearby"].toString(), "Save");
    // Coordinates are not text and stay as they were.
    EXPECT_EQ(doc["arrows"].toArray()[0].toObject()["to_px"].toArray(), (QJsonArray{3, 4}));
    const QJsonArray boxes = doc["boxes"].toArray();
    EXPECT_EQ(boxes[0].toObject()["note"].toString(), "ask [redacted]");
    EXPECT_FALSE(boxes[1].toObject().contains("note"));
    EXPECT_EQ(doc["labels"].toArray()[0].toObject()["text"].toString(), "[redacted]");

    // the file holds the mosaic exactly over the address, the phone number and the face, and nothing else
    EXPECT_EQ(doc["screenshot"].toString(), QFileInfo(shotFile).fileName());
    const QImage written = QImage(shotFile).convertToFormat(QImage::Format_RGB32);
    // Address centred at (200, 100), 150 x 20, gives (125, 90). Phone centred at (500, 400), 120 x
    // 18, gives (440, 391). The face rect is used as found, and "Save" gets no mosaic.
    const QList<QRectF> hidden{QRectF(125, 90, 150, 20), QRectF(440, 391, 120, 18), QRectF(600, 100, 60, 60)};
    EXPECT_EQ(written, pixelate(original, hidden));
    // Inside the address box the pixel changed; 30 pixels lower, outside every box, it did not.
    EXPECT_NE(written.pixel(130, 95), original.pixel(130, 95));
    EXPECT_EQ(written.pixel(130, 120), original.pixel(130, 120));
    // no unredacted copy anywhere in the shots folder; team sharing gets the redacted file
    EXPECT_EQ(shots(), QStringList{QFileInfo(shotFile).fileName()});
    EXPECT_EQ(publishedShot, shotFile);
}

TEST_F(RedactSession, AScreenshotThatCannotBeRedactedIsLeftOutAndTheNoteSaysSo)
{
    AnnotationView* view = open();
    addMarks(view);
    c.storeShot(screen(800, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ocrDone; }, 5000));
    // the redacted file cannot be written where the screenshot was
    QDir(root.filePath("shots")).removeRecursively();
    write();

    const QJsonObject doc = note();
    // The texts are still redacted, but the note reports redacted false. It names no screenshot,
    // and team sharing gets none.
    EXPECT_EQ(doc["redacted"], QJsonValue(false));
    EXPECT_EQ(doc["screenshot"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(doc["pins"].toArray()[0].toObject()["note"].toString(), "mail [redacted] or call [redacted]");
    EXPECT_EQ(publishedShot, std::nullopt);
}

TEST_F(RedactSession, UnfinishedRecognitionLeavesTheScreenshotOut)
{
    // the redactor on its own: the writer's wait has run out and the texts on the screen are unknown
    const QString file = writeTestFile(root.filePath("shots/tavu-1.png"), "png bytes");
    // Recognition is unfinished, so the texts on the screenshot are unknown.
    SessionState s;
    s.shotCG = screen(40, 30);
    s.shotURL = file;
    s.ocrDone = false;
    QList<ActionItem> items{pin(1, 5, 5, "OCR\u2026", QString("bob@example.com"))};
    // The redactor returns false and drops both the image and its file, yet still redacts the
    // texts. The placeholder matches no rule and stays.
    EXPECT_FALSE(Redactor::redactSession(s, items));
    EXPECT_FALSE(s.shotCG);
    EXPECT_FALSE(s.shotURL);
    EXPECT_TRUE(shots().isEmpty());
    EXPECT_EQ(std::get<PinRecord>(items[0]).note, "[redacted]");
    EXPECT_EQ(std::get<PinRecord>(items[0]).ocrNearby, "OCR\u2026");
}

TEST_F(RedactSession, WithoutAScreenshotOnlyTextsAreRedacted)
{
    AnnotationView* view = open();
    addMarks(view);
    // No screenshot was stored, so only texts, including the window title, go through the rules.
    c.ocrDone = true;
    c.windowInfo.title = "Chat with bob@example.com";
    write();
    const QJsonObject doc = note();
    EXPECT_EQ(doc["redacted"], QJsonValue(true));
    EXPECT_EQ(doc["window"].toObject()["title"].toString(), "Chat with [redacted]");
    EXPECT_EQ(doc["screen_capture_ok"], QJsonValue(false));
}

TEST_F(RedactSession, SwitchedOffNothingChanges)
{
    // The variable set to "0" turns redaction off; the written file must equal the original pixel
    // for pixel.
    env.set("QUILLFEN_REDACT", "0");
    AnnotationView* view = open();
    addMarks(view);
    const QImage original = screen(800, 600);
    c.storeShot(original);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ocrDone; }, 5000));
    const QString shotFile = *c.shotURL;
    write();
    const QJsonObject doc = note();
    EXPECT_EQ(doc["redacted"], QJsonValue(false));
    EXPECT_EQ(doc["pins"].toArray()[0].toObject()["note"].toString(), "mail bob@example.com or call 13812345678");
    EXPECT_EQ(QImage(shotFile).convertToFormat(QImage::Format_RGB32), original);
}
