/*
 * Validates a repository name and files one issue through the REST API with a blocking request.
 * postGithubIssue checks its inputs, builds the request, then runs a local event loop until the
 * reply finishes or a backstop timer aborts it, and reads the new issue's html_url from a 2xx
 * answer.
 */
#include "agent/GithubIssue.h"
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

bool isGithubRepository(const QString& repo)
{
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)$"));
    const QRegularExpressionMatch m = shape.match(repo);
    if (!m.hasMatch())
        return false;
    // The character class allows dots, so "." and ".." match the pattern and are refused here;
    // "a/.." could otherwise move the URL path up a level.
    for (int i = 1; i <= 2; ++i)
        if (m.captured(i) == QStringLiteral(".") || m.captured(i) == QStringLiteral(".."))
            return false;
    return true;
}

QString postGithubIssue(const QString& repo, const QString& token, const QString& body, const QString& apiBase,
                        int timeoutMs)
{
    // A CR or LF in the token could end the Authorization header early, so such a token is refused
    // like an empty one.
    if (!isGithubRepository(repo) || token.isEmpty() || token.contains(u'\n') || token.contains(u'\r'))
        return {};
    const QUrl url(apiBase + QStringLiteral("/repos/") + repo + QStringLiteral("/issues"));
    if (!url.isValid())
        return {};
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", "quillfen");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // With manual redirects, Qt does not resend the Authorization header to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("title"), QStringLiteral("Quillfen pins")},
                                                         {QStringLiteral("body"), body}})
                                   .toJson(QJsonDocument::Compact);

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A backstop one second past the transfer timeout aborts the reply, which ends the loop
    // through finished.
    QTimer::singleShot(timeoutMs + 1000, &loop, [reply] { reply->abort(); });
    // A reply can already be finished before the loop starts; exec is skipped then, since finished
    // would not fire again.
    if (!reply->isFinished())
        loop.exec();
    // After an abort or a network error there is no status attribute, toInt gives 0, and the 2xx
    // test fails.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    if (status < 200 || status > 299)
        return {};
    const QJsonValue address = QJsonDocument::fromJson(answer).object().value(QStringLiteral("html_url"));
    // A 2xx answer without a string html_url still gives empty.
    return address.isString() ? address.toString() : QString();
}
