#pragma once
// What the private desktop's notification server (dunst) has shown from the program.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

namespace notificationtest {

inline QByteArray dunstctl(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("dunstctl"), {command});
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

// Summary and body of every notification of ours, newest first. Closing the shown ones first moves them into
// the history, which is all dunstctl can list.
inline QList<QPair<QString, QString>> shownByUs()
{
    dunstctl(QStringLiteral("close-all"));
    const QJsonDocument doc = QJsonDocument::fromJson(dunstctl(QStringLiteral("history")));
    QList<QPair<QString, QString>> out;
    const auto data = [](const QJsonObject& n, const char* key) {
        return n.value(QLatin1String(key)).toObject().value(QStringLiteral("data")).toString();
    };
    for (const QJsonValue& group : doc.object().value(QStringLiteral("data")).toArray())
        for (const QJsonValue& n : group.toArray())
            if (data(n.toObject(), "appname") == QLatin1String("Quillfen"))
                out.append({data(n.toObject(), "summary"), data(n.toObject(), "body")});
    return out;
}

} // namespace notificationtest
