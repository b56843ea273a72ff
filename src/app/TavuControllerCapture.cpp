// Placeholder until capture and recognition land.
#include "app/TavuController.h"
#include <QDateTime>

void TavuController::captureDisplay(quint32, QRectF, double, std::function<void(std::optional<QImage>)> completion)
{
    completion(std::nullopt);
}

void TavuController::storeShot(std::optional<QImage> image)
{
    shotCG = std::move(image);
    ocrDone = true;
}

QString TavuController::stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QList<OcrTextItem> TavuController::runOCR(const QImage&)
{
    return {};
}

QString TavuController::ocrNear(int, int, double, int) const
{
    return ocrDone ? QString() : QStringLiteral("OCR…");
}
