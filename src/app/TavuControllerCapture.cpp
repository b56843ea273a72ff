// Screen capture, the screenshot file, text recognition and the nearby-text lookup.
#include "platform/DisplayChoice.h"
#include "app/OcrNear.h"
#include "app/ScreenRecognition.h"
#include "app/ShotFile.h"
#include "app/ShotScale.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace {
// Applies the scale change to the open canvas's pixel-placed marks. It does nothing when no
// overlay holds a canvas.
void rescaleCanvasMarks(const TavuController& c, double fx, double fy)
{
    if (AnnotationView* view = c.canvas())
        view->rescalePixels(fx, fy);
}

// Lets the canvas redraw pin signs now that nearby text is known. It does nothing without a
// canvas.
void refreshCanvasPinSigns(const TavuController& c)
{
    if (AnnotationView* view = c.canvas())
        view->refreshPinSigns();
}

// Recognised texts as the session keeps them: trimmed, none empty.
QList<OcrTextItem> trimmedItems(QList<OcrTextItem> found)
{
    QList<OcrTextItem> items;
    for (OcrTextItem& item : found) {
        // For example, " OK " becomes "OK", and an item of blanks only is dropped.
        item.text = item.text.trimmed();
        if (!item.text.isEmpty())
            items.append(std::move(item));
    }
    return items;
}

void deliverNoImage(std::function<void(std::optional<QImage>)> completion)
{
    // Posted to a later turn of the main loop, so the completion runs after captureDisplay has
    // returned.
    QTimer::singleShot(0, qApp, [completion = std::move(completion)] { completion(std::nullopt); });
}
} // namespace

void TavuController::captureDisplay(quint32 displayID, QRectF wanted, double pxScale,
                                    std::function<void(std::optional<QImage>)> completion)
{
    Platform& platform = Platform::instance();
    // Without the display service, the capture service or permission, the completion gets no
    // image.
    if (!platform.displays || !platform.screenCapture || !platform.screenCapture->allowed())
        return deliverNoImage(std::move(completion));
    const std::optional<DisplayInfo> display =
        chooseCaptureDisplay(platform.displays->screens(), displayID, wanted.size());
    // The wanted size in points is turned into pixels by pxScale. None when capturePixelSize finds
    // no usable size.
    const std::optional<QSize> pixels = capturePixelSize(wanted.size(), pxScale);
    if (!display || !pixels)
        return deliverNoImage(std::move(completion));
    platform.screenCapture->capture(display->id, display->frame, *pixels, std::move(completion));
}

void TavuController::storeShot(std::optional<QImage> image)
{
    // A null image counts as none: the note then goes without a screenshot.
    if (image && image->isNull())
        image.reset();
    shotCG = image;
    // With no image, or with the overlay already gone, there is nothing to read. Setting ocrDone
    // makes waitForRecognition return at once.
    if (!image || !overlay) {
        ocrDone = true;
        return;
    }
    const double oldScale = scale;
    const double oldScaleY = scaleY;
    imgW = image->width();
    imgH = image->height();
    // Recomputed from the captured image's real size against the screen size in points. The marks
    // are rescaled only when markRescale returns factors for the change.
    std::tie(scale, scaleY) = shotScaleFactors(imgW, imgH, screenW, screenH);
    if (const auto factors = markRescale(oldScale, oldScaleY, scale, scaleY))
        rescaleCanvasMarks(*this, factors->first, factors->second);

    ocrDone = false;
    // The controller may be gone before the recognition calls back, and the guard makes the
    // callback do nothing then.
    QPointer<TavuController> self(this);
    recognition->readFinal(*image, [self](QList<OcrTextItem> found) {
        if (!self)
            return;
        self->ocrItems = trimmedItems(std::move(found));
        self->ocrDone = true;
        // Ends a running waitForRecognition at once instead of letting it reach its bound.
        if (self->recognitionWait)
            self->recognitionWait->quit();
        if (self->overlay)
            refreshCanvasPinSigns(*self);
        // Recognition runs once per session: the engines' memory goes back until the next session warms them.
        self->recognition->endScreen();
    });

    // Encoded while the engines read: the two share nothing but the pixels.
    if (const std::optional<QString> path =
            writeShotFile(*image, QDir(outputRoot).filePath(QStringLiteral("shots")), QStringLiteral("tavu-") + stamp()))
        shotURL = *path;
}

QString TavuController::stamp()
{
    // Local time to the second, so two calls within one second give the same stamp.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QList<OcrTextItem> TavuController::runOCR(const QImage& image)
{
    TextRecognizer* recognizer = Platform::instance().textRecognizer.get();
    // No recognizer or a null image gives an empty list.
    if (!recognizer || image.isNull())
        return {};
    return trimmedItems(recognizer->recognize(image));
}

QString TavuController::ocrNear(int x, int y, double radius, int limit) const
{
    // Passes ocrDone along, so ocrNearText can treat unfinished recognition on its own.
    return ocrNearText(ocrItems, ocrDone, x, y, radius, limit);
}

void TavuController::prepareRecognition(bool captureComing)
{
    if (!captureComing) {
        recognition->endScreen();
        return;
    }
    // Uses the session pixel scale, 2.0 while none is known.
    recognition->beginScreen(sessionPixelScale());
    captureEarly();
}

void TavuController::captureEarly()
{
    Platform& platform = Platform::instance();
    // The same checks as captureDisplay, but silent. On failure there is no early read, and the
    // final capture is still read in storeShot.
    if (!platform.displays || !platform.screenCapture || !platform.screenCapture->allowed())
        return;
    const std::optional<DisplayInfo> display =
        chooseCaptureDisplay(platform.displays->screens(), sessionDisplayId(), targetFrame.size());
    const std::optional<QSize> pixels = capturePixelSize(targetFrame.size(), sessionPixelScale());
    if (!display || !pixels)
        return;
    // grabNow returns the image directly, and no image means no early read.
    if (std::optional<QImage> image = platform.screenCapture->grabNow(display->id, display->frame, *pixels))
        recognition->readEarly(*image);
}

void TavuController::setCaptureThisSession(bool on)
{
    // begin sets the flag itself, while this path also starts or stops recognition to match it.
    captureThisSession = on;
    // While finishing, the capture has been decided; its recognition runs on.
    if (!finishing)
        prepareRecognition(on);
}
