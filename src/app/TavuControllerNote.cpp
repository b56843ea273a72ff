// Placeholder until the session note lands.
#include "app/TavuController.h"
#include <QDateTime>

void TavuController::writeSession(bool, bool, std::function<void()> done)
{
    if (done)
        done();
}

QJsonObject TavuController::buildJSON(const QList<ActionItem>&) const
{
    return {};
}

void TavuController::writeSteps(AnnotationView*, const QString&) {}

QString TavuController::isoNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}
