#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// How a request to a team server ended.
struct TeamReply {
    bool sent = false;       // false: refused before sending (not http(s), unusable token)
    bool answered = false;   // an HTTP answer arrived (any status)
    int status = 0;
    QByteArray body;
};

// An absolute http:// or https:// address formed from a text; none for anything else.
std::optional<QUrl> teamUrl(const QString& text);

// POSTs the body and blocks the calling thread until the answer, an error or timeoutMs without progress.
// "Authorization: Bearer <token>" only when the token is not empty; a token with control characters is not
// sent at all. Redirects are never followed, so the token goes to this address only. contentType empty: no
// Content-Type header. Runs its own network access object: any thread, also the main one (nested loop).
TeamReply teamPost(const QUrl& url, const QByteArray& body, const QString& token, const QByteArray& contentType,
                   int timeoutMs);
