/*
 * Uploads to a team server. postJson sends the note to <host>/api/note and returns the screenshot
 * name the server chooses. postShot then sends the screenshot file under that name. Both go
 * through teamUrl and teamPost.
 */
#include "app/TeamUpload.h"
#include "app/TeamHttp.h"
#include "app/TeamNames.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QString> postJson(const QString& host, const QByteArray& data, const QString& token, int timeoutMs)
{
    // The path is appended as plain text, so a host ending in "/" gives "//api/note"; a host that
    // is not an http(s) address sends nothing.
    const std::optional<QUrl> url = teamUrl(host + QStringLiteral("/api/note"));
    if (!url)
        return std::nullopt;
    const TeamReply reply = teamPost(*url, data, token, "application/json", timeoutMs);
    // Only exactly 200 counts; a 201 or a redirect gives none.
    if (!reply.answered || reply.status != 200)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonValue name = doc.object().value(QStringLiteral("shot_name"));
    // A reply that is not an object is rejected even when it holds a shot_name deeper down.
    if (!doc.isObject() || !name.isString())
        return std::nullopt;
    return name.toString();
}

void postShot(const QString& host, const QString& name, const QString& file, const QString& token, int timeoutMs)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    // The server's name is encoded as one segment, e.g. "a/b" becomes "a%2Fb"; "." and ".." send
    // nothing.
    const std::optional<QString> segment = urlPathSegment(name);
    if (!segment)
        return;
    const std::optional<QUrl> url = teamUrl(host + QStringLiteral("/api/shot/") + *segment);
    if (!url)
        return;
    // No Content-Type header is sent, and the reply is dropped.
    teamPost(*url, bytes, token, QByteArray(), timeoutMs);
}
