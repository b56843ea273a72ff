// Capture through the platform, storing the screenshot and handing recognition back to the session.
#include "app/ScreenRecognition.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "fakes/FakePlatform.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Only the pixel size of the image matters to these tests; the colour is arbitrary.
QImage shot(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 200));
    return img;
}

// The screen is 1512×982 points at 2 pixels per point, so a matching image is 3024×1964. The fake
// recognizer returns "Save" near (110, 100) and "Cancel" far out at (2000, 1500).
class StoreShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.outputRoot = root.path();
        // The shots folder exists from the start. One test removes it to see how storing behaves
        // without it.
        QDir(root.path()).mkpath(QStringLiteral("shots"));
        controller.screenW = 1512;
        controller.screenH = 982;
        controller.scale = controller.scaleY = 2.0;
        platform.recognizer->items = {{QStringLiteral("Save"), 110, 100, 40, 12},
                                      {QStringLiteral("Cancel"), 2000, 1500, 50, 12}};
    }
    // Without this wait, a recognition still in flight could outlast the test body.
    void TearDown() override
    {
        // let a recognition still running deliver before the controller goes
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.ocrDone; }, 5000));
    }
    void openOverlay()
    {
        // The view gets a back pointer to the controller. It holds pin 1 at (100, 100) with the
        // placeholder text and box 2 at (300, 400), 100×50.
        controller.overlay = new AnnotationWindow(QRectF(0, 0, 1512, 982));
        view()->controller = &controller;
        PinRecord pin;
        pin.id = 1;
        pin.x = 100;
        pin.y = 100;
        pin.ocrNearby = QStringLiteral("OCR\u2026");
        BoxRecord box;
        box.id = 2;
        box.x = 300;
        box.y = 400;
        box.w = 100;
        box.h = 50;
        view()->items = {pin, box};
    }
    AnnotationView* view() const { return controller.overlay->tavuView(); }
    // std::get throws if the first item is not a pin, so the order set in openOverlay matters.
    const PinRecord& pin() const { return std::get<PinRecord>(view()->items[0]); }
    const BoxRecord& box() const { return std::get<BoxRecord>(view()->items[1]); }
    QStringList shots() const { return QDir(root.filePath(QStringLiteral("shots"))).entryList(QDir::Files | QDir::Hidden); }

    // Members are destroyed in reverse order, so the controller goes first and the fake platform
    // outlives it.
    FakePlatform platform;
    QTemporaryDir root;
    TavuController controller;
};

} // namespace

// 2880 wide instead of 3024 gives a scale of 2880/1512 ≈ 1.905. 1964/982 keeps scaleY at 2. Marks
// are rescaled along x by 1.905/2 ≈ 0.952, so 300 becomes 286, width 100 becomes 95, pin x 100
// becomes 95, and y stays unchanged.
TEST_F(StoreShotTest, ImageSetsFieldsWritesPngAndDeliversRecognition)
{
    openOverlay();
    // The 100 ms delay keeps recognition pending long enough to check the in-between state.
    platform.recognizer->delayMs = 100;
    controller.storeShot(shot(2880, 1964));

    ASSERT_TRUE(controller.shotCG);
    EXPECT_EQ(controller.imgW, 2880);
    EXPECT_EQ(controller.imgH, 1964);
    EXPECT_DOUBLE_EQ(controller.scale, 2880.0 / 1512.0);
    EXPECT_DOUBLE_EQ(controller.scaleY, 2.0);
    // marks placed at 2 pixels per point now sit on the 2880-wide image
    EXPECT_EQ(box().x, 286);
    EXPECT_EQ(box().w, 95);
    EXPECT_EQ(box().y, 400);
    EXPECT_EQ(pin().x, 95);

    ASSERT_TRUE(controller.shotURL);
    EXPECT_TRUE(QFileInfo(*controller.shotURL).fileName().contains(
        QRegularExpression(QStringLiteral("^tavu-\\d{8}-\\d{6}\\.png$"))));
    EXPECT_EQ(QFileInfo(*controller.shotURL).absolutePath(), QFileInfo(root.filePath(QStringLiteral("shots"))).absoluteFilePath());
    EXPECT_EQ(QImage(*controller.shotURL).size(), QSize(2880, 1964));
    EXPECT_EQ(shots().size(), 1);

    // recognition runs off the main thread: pending until its result is handed back
    EXPECT_FALSE(controller.ocrDone);
    // While recognition is pending, ocrNear answers with the placeholder.
    EXPECT_EQ(controller.ocrNear(100, 100), QStringLiteral("OCR\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.ocrDone; }, 5000));
    EXPECT_EQ(controller.ocrItems.size(), 2);
    EXPECT_EQ(platform.recognizer->calls, 1);
    EXPECT_EQ(pin().ocrNearby, QStringLiteral("Save"));   // the canvas's placeholders were filled
}

TEST_F(StoreShotTest, SmallScaleChangeLeavesMarksAlone)
{
    openOverlay();
    // 3040/1512 ≈ 2.0106, only about 0.5% off 2, and the test expects marks unmoved, although
    // 300×1.0053 would round to 302.
    controller.storeShot(shot(3040, 1964));   // 2.0106 pixels per point across
    EXPECT_EQ(box().x, 300);
    EXPECT_EQ(box().w, 100);
    EXPECT_EQ(pin().x, 100);
}

TEST_F(StoreShotTest, NoImageOrNoOverlayWritesNothingAndIsDone)
{
    openOverlay();
    // With no image, nothing is recorded, recognition counts as done at once, ocrNear is empty and
    // the scale is untouched.
    controller.storeShot(std::nullopt);
    EXPECT_FALSE(controller.shotCG);
    EXPECT_FALSE(controller.shotURL);
    EXPECT_TRUE(controller.ocrDone);
    EXPECT_EQ(controller.ocrNear(100, 100), QString());
    EXPECT_EQ(controller.scale, 2.0);

    delete controller.overlay;
    controller.overlay = nullptr;
    // Without an overlay, the image is kept in shotCG, but no file is written and imgW stays 0.
    controller.storeShot(shot(3024, 1964));
    EXPECT_TRUE(controller.shotCG);   // kept, but nothing else happens outside a session
    EXPECT_FALSE(controller.shotURL);
    EXPECT_TRUE(controller.ocrDone);
    EXPECT_EQ(controller.imgW, 0);
    // A reading, had one started, keeps the recognition busy until it ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.recognition->busy(); }, 5000));
    EXPECT_EQ(platform.recognizer->calls, 0);
    EXPECT_TRUE(shots().isEmpty());
}

TEST_F(StoreShotTest, UnwritableShotsFolderRecordsNoPathButStillRecognises)
{
    openOverlay();
    QDir(root.filePath(QStringLiteral("shots"))).removeRecursively();
    // storeShot does not recreate the missing folder; recognition still runs on the image.
    controller.storeShot(shot(3024, 1964));
    EXPECT_FALSE(controller.shotURL);
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("shots"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.ocrDone; }, 5000));
    EXPECT_EQ(controller.ocrItems.size(), 2);
}

TEST_F(StoreShotTest, RecognitionAfterTheOverlayClosedStillArrives)
{
    openOverlay();
    platform.recognizer->delayMs = 100;
    controller.storeShot(shot(3024, 1964));
    // The overlay goes while recognition is pending, and the result must still reach the
    // controller.
    delete controller.overlay;
    controller.overlay = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.ocrDone; }, 5000));
    EXPECT_EQ(controller.ocrItems.size(), 2);
    // The item at Cancel's own position is found, which is far outside the 1512×982 point screen.
    EXPECT_EQ(controller.ocrNear(2000, 1500), QStringLiteral("Cancel"));
}

TEST(CaptureDisplay, AsksThePlatformForTheChosenDisplayAtPixelSize)
{
    FakePlatform platform;
    // With id 0, the frame picks display 9. The pixel size comes from the requested 1.5, not the
    // monitor's own 1.0, so 1920×1080 becomes 2880×1620.
    platform.displays->list = {{3, QStringLiteral("laptop"), QRectF(0, 0, 1512, 982), 2.0},
                               {9, QStringLiteral("monitor"), QRectF(1512, 0, 1920, 1080), 1.0}};
    TavuController controller;
    std::optional<std::optional<QImage>> got;
    controller.captureDisplay(0, QRectF(1512, 0, 1920, 1080), 1.5, [&](std::optional<QImage> img) { got = img; });
    EXPECT_FALSE(got);   // never answered inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 2000));
    ASSERT_TRUE(*got);
    ASSERT_EQ(platform.capture->requests.size(), 1);
    EXPECT_EQ(platform.capture->requests[0].displayId, 9u);
    EXPECT_EQ(platform.capture->requests[0].frame, QRectF(1512, 0, 1920, 1080));
    EXPECT_EQ(platform.capture->requests[0].pixelSize, QSize(2880, 1620));
}

TEST(CaptureDisplay, FailuresAnswerWithoutImageLater)
{
    struct Case { const char* name; bool noDisplays; bool fail; bool denied; QSizeF wanted; };
    // In each case the callback runs zero times during the call and exactly once later, with no
    // image.
    const Case cases[] = {
        {"no display", true, false, false, {1920, 1080}},
        {"capture fails", false, true, false, {1920, 1080}},
        {"not allowed", false, false, true, {1920, 1080}},
        {"empty size", false, false, false, {0, 0}},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        if (c.noDisplays)
            platform.displays->list.clear();
        platform.capture->fail = c.fail;
        platform.capture->isAllowed = !c.denied;
        TavuController controller;
        int calls = 0;
        // got starts as a real image so that an empty answer is visible as a change.
        std::optional<QImage> got = QImage(1, 1, QImage::Format_RGB32);
        controller.captureDisplay(0, QRectF(QPointF(0, 0), c.wanted), 2.0, [&](std::optional<QImage> img) {
            ++calls;
            got = img;
        });
        EXPECT_EQ(calls, 0) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000)) << c.name;
        // The short extra wait gives a second, unwanted call the chance to show up.
        QTest::qWait(20);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_FALSE(got) << c.name;
    }
}

TEST(StoreShotLifetime, RecognitionOutlivingTheControllerIsDropped)
{
    FakePlatform platform;
    platform.recognizer->items = {{QStringLiteral("Save"), 1, 1, 1, 1}};
    platform.recognizer->delayMs = 100;
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("shots"));
    auto* controller = new TavuController;
    controller->outputRoot = root.path();
    controller->screenW = 100;
    controller->screenH = 100;
    controller->overlay = new AnnotationWindow(QRectF(0, 0, 100, 100));
    // Storing starts a 100 ms reading that is still running when the controller is deleted on the
    // next line.
    controller->storeShot(shot(200, 200));
    delete controller;   // cancels the reading and waits for it
    EXPECT_EQ(platform.recognizer->running, 0);
    // The hand-back, queued for the main loop, finds no controller and does nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.recognizer->calls, 1);
}
