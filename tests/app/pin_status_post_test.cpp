// The pin-status request to a team server, against a loopback fake: its address with each id as one path
// segment, its headers and its body.
#include "app/PinStatusPost.h"
#include "fakes/TeamServer.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <ostream>

// Gives gtest a quoted printout of QString values in failure messages, such as a mismatched URL in
// the first test, instead of raw object bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(PinStatusPost, EachIdIsOnePathSegment)
{
    struct Case {
        const char* name;
        QString noteId, pinId;
        std::optional<QString> url;
    };
    const QString host = QStringLiteral("http://team.test:8080");
    // Each id must stay one path segment. "/" becomes %2F, so "a/b" adds no level. A space becomes
    // %20, and "?" and "#" become %3F and %23, so they open no query or fragment. Non-ASCII ids
    // are UTF-8 percent-encoded. An id that is only "." or ".." gives no URL at all, while ".."
    // inside a longer id is kept with its slashes encoded.
    const Case cases[] = {
        {"plain", "tavu-20261216-101010", "3", host + "/api/pins/by-note/tavu-20261216-101010/3/status"},
        {"space", "my note", "pin 1", host + "/api/pins/by-note/my%20note/pin%201/status"},
        {"slash", "a/b", "1/2", host + "/api/pins/by-note/a%2Fb/1%2F2/status"},
        {"climbing", "n", "../../admin", host + "/api/pins/by-note/n/..%2F..%2Fadmin/status"},
        {"query and fragment", "n", "1?x=1#y", host + "/api/pins/by-note/n/1%3Fx=1%23y/status"},
        {"Chinese", "笔记", "钉", host + "/api/pins/by-note/%E7%AC%94%E8%AE%B0/%E9%92%89/status"},
        {"dot-dot pin", "n", "..", std::nullopt},
        {"dot note", ".", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = pinStatusUrl(host, c.noteId, c.pinId);
        // ASSERT ends the loop before a URL that is expected but missing is dereferenced below.
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.name;
        if (url) {
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.url) << c.name;
        }
    }
    // The base address is taken as it stands: a path prefix stays.
    EXPECT_EQ(pinStatusUrl("https://team.test/prefix", "n", "1")->toString(QUrl::FullyEncoded),
              QStringLiteral("https://team.test/prefix/api/pins/by-note/n/1/status"));
    // Only an http or https base gives a URL; another scheme, or text that is no address, gives
    // none.
    EXPECT_FALSE(pinStatusUrl("ftp://team.test", "n", "1"));
    EXPECT_FALSE(pinStatusUrl("not an address", "n", "1"));
}

TEST(PinStatusPost, TheRequestAsTheServerSeesIt)
{
    TeamServer server;
    postPinStatus(server.base(), "s3cret", "web", "tavu-1", "../x", "confirmed");
    postPinStatus(server.base(), "", "inbox", "tavu 2", "4", "open");
    // The ".." pin makes no URL, so only the first two calls reach the fake server.
    postPinStatus(server.base(), "tok", "web", "n", "..", "open");   // no usable address: not sent

    ASSERT_EQ(server.requests().size(), 2);
    const FakeHttpRequest& first = server.requests()[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.target, "/api/pins/by-note/tavu-1/..%2Fx/status");
    EXPECT_EQ(first.headers.value("content-type"), "application/json");
    EXPECT_EQ(first.headers.value("authorization"), "Bearer s3cret");
    EXPECT_EQ(QJsonDocument::fromJson(first.body).object(), QJsonObject({{"status", "confirmed"}, {"project", "web"}}));
    // The body is compact JSON on a single line.
    EXPECT_FALSE(first.body.contains('\n'));

    const FakeHttpRequest& second = server.requests()[1];
    EXPECT_EQ(second.target, "/api/pins/by-note/tavu%202/4/status");
    // An empty token sends no authorization header at all, rather than an empty Bearer value.
    EXPECT_FALSE(second.headers.contains("authorization"));
    EXPECT_EQ(QJsonDocument::fromJson(second.body).object(), QJsonObject({{"status", "open"}, {"project", "inbox"}}));
}

TEST(PinStatusPost, ASilentServerEndsTheWaitAtTheTimeLimit)
{
    TeamServer server;
    // Requests under this prefix are accepted but never answered, so only the time limit can end
    // the call.
    server.silentOn("/api/pins/");
    // The last argument, 300, is the time limit; the test can only go on if the call returns by
    // itself.
    postPinStatus(server.base(), "", "web", "n", "1", "open", 300);
    // The request still reached the server exactly once before the limit ended the wait.
    EXPECT_EQ(server.requests().size(), 1);
    // and a closed port returns at once
    postPinStatus(QStringLiteral("http://127.0.0.1:9"), "", "web", "n", "1", "open", 300);
}
