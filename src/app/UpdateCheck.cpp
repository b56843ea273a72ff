/*
 * Decides what to tell the user about updates. It finds the running version and the endpoint,
 * fetches the releases document over HTTP and turns the finished reply into an alert.
 * fetchReleaseDocument delivers an UpdateReply that holds either a transport error or the body.
 * updateVerdict then compares the document's "version" with the running one through isNewerVersion
 * and picks one of four alerts. Every request goes through one shared network manager.
 */
#include "app/UpdateCheck.h"
#include "app/VersionCompare.h"
#include "core/Env.h"
#include "core/Localization.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#ifndef QUILLFEN_VERSION
#define QUILLFEN_VERSION ""
#endif
#ifndef QUILLFEN_DEFAULT_UPDATE_URL
#define QUILLFEN_DEFAULT_UPDATE_URL ""
#endif
#ifndef QUILLFEN_DEFAULT_DOWNLOAD_URL
#define QUILLFEN_DEFAULT_DOWNLOAD_URL ""
#endif

QString runningVersion()
{
    // When the build sets no version, "0.1.0" is reported instead.
    const QString built = QStringLiteral(QUILLFEN_VERSION);
    return built.isEmpty() ? QStringLiteral("0.1.0") : built;
}

std::optional<QUrl> parseAddress(const QString& text)
{
    // Strict mode turns malformed text into an invalid URL instead of tolerating it, and relative
    // references such as "releases.json" are refused too.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

std::optional<QUrl> updateEndpoint()
{
    return parseAddress(quillfenEnv(QStringLiteral("UPDATE_URL")).value_or(QStringLiteral(QUILLFEN_DEFAULT_UPDATE_URL)));
}

std::optional<QUrl> downloadPage()
{
    return parseAddress(QStringLiteral(QUILLFEN_DEFAULT_DOWNLOAD_URL));
}

namespace {
// The download's checksum: this platform's entry, else the one the release document has always carried.
std::optional<QString> releaseSha256(const QJsonObject& doc)
{
    const QJsonObject files = doc.value(QStringLiteral("files")).toObject();
    // The "linux" entry is tried first; a "mac" entry counts only when the linux one has no string
    // "sha256".
    for (const char* platform : {"linux", "mac"}) {
        const QJsonValue sha = files.value(QLatin1String(platform)).toObject().value(QStringLiteral("sha256"));
        if (sha.isString())
            return sha.toString();
    }
    return std::nullopt;
}
} // namespace

UpdateVerdict updateVerdict(const UpdateReply& reply, const QString& running)
{
    const QStringList ok{quillfenText(QStringLiteral("dlg.ok"))};
    const QString failTitle = quillfenText(QStringLiteral("dlg.update.fail"));
    // The outcomes are checked in this order: transport error, unusable document, not newer,
    // newer; only the last offers the download. Example: running "1.2.0" with remote "v1.3" gives
    // the dlg.update.new text plus " v1.3" as the title and "v1.2.0 → v1.3" as the info.
    if (reply.error)
        return {{failTitle, *reply.error + QStringLiteral("\n(v") + running + u')', ok}, false};

    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    const QJsonValue version = doc.object().value(QStringLiteral("version"));
    // A body that is not a JSON object, such as an HTTP error page, also ends here, as does a
    // missing, non-string or empty "version".
    if (!doc.isObject() || !version.isString() || version.toString().isEmpty())
        return {{failTitle, u'v' + running, ok}, false};

    // A server may answer "v1.2" or "1.2"; either shows as "v1.2".
    QString remote = version.toString();
    if (remote.startsWith(u'v') || remote.startsWith(u'V'))
        remote.remove(0, 1);
    // Equal versions are not newer, so running "1.2" against remote "1.2.0" shows the
    // already-latest alert.
    if (!isNewerVersion(remote, running))
        return {{quillfenText(QStringLiteral("dlg.update.latest")),
                 u'v' + running + QStringLiteral(" (latest: v") + remote + u')', ok},
                false};

    QString info = u'v' + running + QStringLiteral(" → v") + remote;
    // Only the first 16 characters of the checksum are shown, followed by an ellipsis.
    if (const auto sha = releaseSha256(doc.object()))
        info += QStringLiteral("\nSHA-256: ") + sha->left(16) + u'…';
    return {{quillfenText(QStringLiteral("dlg.update.new")) + QStringLiteral(" v") + remote, info,
             {quillfenText(QStringLiteral("dlg.download")), quillfenText(QStringLiteral("dlg.later"))}},
            true};
}

namespace {
QNetworkAccessManager& network()
{
    // One manager serves every request; it is created on first use and never destroyed.
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    return *manager;
}

// Errors below the HTTP layer mean no answer arrived; anything with a status line is an answer.
bool answered(const QNetworkReply* reply)
{
    const int code = reply->error();
    if (code == QNetworkReply::NoError)
        return true;
    // QNetworkReply numbers connection and proxy errors below 200 and content and protocol errors
    // above, so a 404 that came with a status line counts as answered and its body is returned.
    const bool transportError = code < 200;   // connection, TLS, time-out and proxy errors
    return !transportError && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}
} // namespace

void fetchReleaseDocument(const QUrl& endpoint, const QString& running, int timeoutMs,
                          std::function<void(UpdateReply)> done)
{
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Quillfen-linux/") + running);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network().get(request);
    // The reply is both the sender and the context, so the handler goes away with the reply. The
    // body is read before deleteLater, and done receives the result by move.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        UpdateReply result;
        // Cancelled and timed-out replies both get the fixed time-out message; any other failure
        // keeps Qt's own error text.
        if (answered(reply))
            result.body = reply->readAll();
        else if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            result.error = QStringLiteral("The request timed out.");
        else
            result.error = reply->errorString();
        reply->deleteLater();
        done(std::move(result));
    });
}
