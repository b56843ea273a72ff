#pragma once
#include <QJsonObject>
#include <QString>

// One web-anchored pin, as the canvas lists it for the browser extension to follow.
struct WatchEntry {
    int id = 0;
    QString key;
    double dx = 0;
    double dy = 0;

    QJsonObject toJson() const
    {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("key"), key},
                           {QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}};
    }
};
