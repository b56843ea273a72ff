// Screen capture, the screenshot file, text recognition and the nearby-text lookup.
#include "platform/DisplayChoice.h"
#include "app/OcrNear.h"
#include "app/ShotFile.h"
#include "app/ShotScale.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace {
void rescaleCanvasMarks(const TavuController& c, double fx, double fy)
{
    if (AnnotationView* view = c.canvas())
        view->rescalePixels(fx, fy);
}

void refreshCanvasPinSigns(const TavuController& c)
{
    if (AnnotationView* view = c.canvas())
        view->refreshPinSigns();
}

void deliverNoImage(std::function<void(std::optional<QImage>)> completion)
{
    QTimer::singleShot(0, qApp, [completion = std::move(completion)] { completion(std::nullopt); });
}
} // namespace

void TavuController::captureDisplay(quint32 displayID, QRectF wanted, double pxScale,
                                    std::function<void(std::optional<QImage>)> completion)
{
    Platform& platform = Platform::instance();
    if (!platform.displays || !platform.screenCapture || !platform.screenCapture->allowed())
        return deliverNoImage(std::move(completion));
    const std::optional<DisplayInfo> display =
        chooseCaptureDisplay(platform.displays->screens(), displayID, wanted.size());
    const std::optional<QSize> pixels = capturePixelSize(wanted.size(), pxScale);
    if (!display || !pixels)
        return deliverNoImage(std::move(completion));
    platform.screenCapture->capture(display->id, display->frame, *pixels, std::move(completion));
}

void TavuController::storeShot(std::optional<QImage> image)
{
    if (image && image->isNull())
        image.reset();
    shotCG = image;
    if (!image || !overlay) {
        ocrDone = true;
        return;
    }
    const double oldScale = scale;
    const double oldScaleY = scaleY;
    imgW = image->width();
    imgH = image->height();
    std::tie(scale, scaleY) = shotScaleFactors(imgW, imgH, screenW, screenH);
    if (const auto factors = markRescale(oldScale, oldScaleY, scale, scaleY))
        rescaleCanvasMarks(*this, factors->first, factors->second);

    if (const std::optional<QString> path =
            writeShotFile(*image, QDir(outputRoot).filePath(QStringLiteral("shots")), QStringLiteral("tavu-") + stamp()))
        shotURL = *path;

    ocrDone = false;
    QPointer<TavuController> self(this);
    QThreadPool::globalInstance()->start([self, shot = *image] {
        QList<OcrTextItem> items = runOCR(shot);
        // Recognition runs once per session: the engines' memory goes back until the next session warms them.
        if (TextRecognizer* recognizer = Platform::instance().textRecognizer.get())
            recognizer->release();
        QMetaObject::invokeMethod(
            qApp,
            [self, items = std::move(items)] {
                if (!self)
                    return;
                self->ocrItems = items;
                self->ocrDone = true;
                if (self->overlay)
                    refreshCanvasPinSigns(*self);
            },
            Qt::QueuedConnection);
    });
}

QString TavuController::stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QList<OcrTextItem> TavuController::runOCR(const QImage& image)
{
    TextRecognizer* recognizer = Platform::instance().textRecognizer.get();
    if (!recognizer || image.isNull())
        return {};
    QList<OcrTextItem> items;
    for (OcrTextItem item : recognizer->recognize(image)) {
        item.text = item.text.trimmed();
        if (!item.text.isEmpty())
            items.append(std::move(item));
    }
    return items;
}

QString TavuController::ocrNear(int x, int y, double radius, int limit) const
{
    return ocrNearText(ocrItems, ocrDone, x, y, radius, limit);
}

void TavuController::prepareRecognition(bool captureComing)
{
    TextRecognizer* recognizer = Platform::instance().textRecognizer.get();
    if (!recognizer)
        return;
    if (captureComing)
        recognizer->warmUp();
    else
        recognizer->release();
}

void TavuController::setCaptureThisSession(bool on)
{
    captureThisSession = on;
    prepareRecognition(on);
}
