/*
 * Builds and sends the request that reports a pin's status to a team server. The URL is assembled
 * from escaped ids and the body is compact JSON. When no URL can be built, postPinStatus logs the
 * ids and sends nothing.
 */
#include "app/PinStatusPost.h"
#include "app/TeamHttp.h"
#include "app/TeamNames.h"
#include "core/Log.h"
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QUrl> pinStatusUrl(const QString& host, const QString& noteId, const QString& pinId)
{
    const std::optional<QString> note = urlPathSegment(noteId);
    const std::optional<QString> pin = urlPathSegment(pinId);
    // Both ids must pass urlPathSegment; a single failing id stops the whole URL.
    if (!note || !pin)
        return std::nullopt;
    return teamUrl(host + QStringLiteral("/api/pins/by-note/") + *note + u'/' + *pin + QStringLiteral("/status"));
}

QByteArray pinStatusBody(const QString& status, const QString& project)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("project"), project}})
        .toJson(QJsonDocument::Compact);
}

void postPinStatus(const QString& host, const QString& token, const QString& project, const QString& noteId,
                   const QString& pinId, const QString& status, int timeoutMs)
{
    const std::optional<QUrl> url = pinStatusUrl(host, noteId, pinId);
    if (!url) {
        // The ids go through logSafe before they reach the log.
        quillfenLog(QStringLiteral("quillfen: pin status not posted, no usable address for note ") + logSafe(noteId) +
                    QStringLiteral(" pin ") + logSafe(pinId));
        return;
    }
    teamPost(*url, pinStatusBody(status, project), token, "application/json", timeoutMs);
}
