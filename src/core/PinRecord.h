#pragma once
#include "core/ScrollSample.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// A numbered pin. Position in screenshot pixels; window frame in points relative to the session screen.
struct PinRecord {
    int id = 0;
    int x = 0;
    int y = 0;
    QString ocrNearby;
    std::optional<QString> note;
    std::optional<QString> windowOwner;
    std::optional<QString> windowTitle;
    std::optional<QList<int>> windowFrame;   // exactly x, y, w, h when present
    std::optional<QJsonObject> pageInfo;
    QString anchorKind = QStringLiteral("viewport");
    double anchorDX = 0;
    double anchorDY = 0;
    std::optional<QString> anchorKey;
    std::optional<QString> anchorNote;
    std::optional<ScrollSample> scroll;
    QString pinType = QStringLiteral("bug");
    QString status = QStringLiteral("open");

    PinRecord() = default;
    PinRecord(int id, int x, int y, QString ocrNearby)
        : id(id), x(x), y(y), ocrNearby(std::move(ocrNearby)) {}
};
