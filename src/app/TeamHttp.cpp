/*
 * Checks and sends POST requests to a team server. teamUrl and teamPost share one address check.
 * teamPost builds the request and then waits in its own event loop until the reply finishes. The
 * outcome goes into a TeamReply that tells a refused request, a failed transfer and an HTTP answer
 * apart.
 */
#include "app/TeamHttp.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
bool webAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool headerSafe(const QString& value)
{
    // A CR or LF in the token would end the Authorization header line early, so any control
    // character or DEL refuses the whole request.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}
} // namespace

std::optional<QUrl> teamUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return webAddress(url) ? std::optional<QUrl>(url) : std::nullopt;
}

TeamReply teamPost(const QUrl& url, const QByteArray& body, const QString& token, const QByteArray& contentType,
                   int timeoutMs)
{
    TeamReply result;
    // Refused here, the reply keeps sent false.
    if (!webAddress(url) || !headerSafe(token))
        return result;

    QNetworkRequest request(url);
    // Manual redirects are set on both the request and the manager, so a 3xx comes back as an
    // ordinary answer with that status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QEventLoop loop;
    QNetworkReply* reply = network.sendCustomRequest(request, "POST", body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, and the loop would then
    // wait forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    result.sent = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // There is no status when no HTTP answer arrived (connection error, transfer timeout). The
    // reply then has sent true and answered false.
    if (status.isValid()) {
        result.answered = true;
        result.status = status.toInt();
        result.body = reply->readAll();
    }
    delete reply;
    return result;
}
