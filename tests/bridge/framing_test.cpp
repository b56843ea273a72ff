/*
 * Checks BridgeServer's static HTTP helpers against exact bytes. parseHttpRequest turns a raw
 * buffer into method, path, decoded query, body, origin and host. It returns nothing while the
 * header or body is still incomplete, or when the request line is malformed. urlDecode decodes
 * query text or hands it back as sent. plain, head, json, forwardStatus, preflight and
 * eventStreamHead build whole responses, and these tests fix the order of every header line, so
 * reordering headers in the server fails them even when the set is unchanged.
 */
#include "bridge/BridgeServer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
using Query = QHash<QString, QString>;

// One table row. The fields after parses are compared only when parsing succeeds, so failing rows
// give just name, bytes and false. The defaults stand for an empty method, path, query and body
// and an absent origin.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    bool parses;
    QString method = {};
    QString path = {};
    Query query = {};
    QByteArray body = {};
    // Optional, so a row can tell a missing Origin header (nullopt) from one whose trimmed value
    // is empty.
    std::optional<QString> origin = {};
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

// The presence check is an ASSERT so the fields of an empty result are never read; for a row
// expected to fail, that check is the whole test.
TEST_P(ParseTable, GivesTheRequestOrNothing)
{
    const ParseCase& c = GetParam();
    const auto req = BridgeServer::parseHttpRequest(c.bytes);
    ASSERT_EQ(req.has_value(), c.parses);
    if (!req)
        return;
    EXPECT_EQ(req->method, c.method);
    EXPECT_EQ(req->path, c.path);
    EXPECT_EQ(req->query, c.query);
    EXPECT_EQ(req->body, c.body);
    EXPECT_EQ(req->origin, c.origin);
}

// Rows worth tracing: in query_pieces the empty piece, the empty key "=c" and the empty value "b="
// all vanish, "d=x=y" splits at its first '=' only, "%zz" stays as sent and "a+b%21" decodes to "a
// b!". A non-numeric Content-Length counts as 0, the last such header decides, and -4 is treated
// as already satisfied. For Origin the first header wins after trimming, "Origin:" alone is
// skipped but blanks give "", and a lone LF keeps the next header inside the current line. The
// name lambda needs each row name to be unique.
INSTANTIATE_TEST_SUITE_P(
    Bridge, ParseTable,
    testing::Values(
        ParseCase{"header_incomplete", "GET /ping HTTP/1.1\r\nHost: x\r\n", false},
        ParseCase{"lone_lf_does_not_end_header", "GET /ping HTTP/1.1\n\n", false},
        ParseCase{"only_method_is_malformed", "GET\r\n\r\n", false},
        ParseCase{"spaces_only_request_line", "   \r\n\r\n", false},
        ParseCase{"pending_with_query", "GET /pending?client=3&since=7 HTTP/1.1\r\n\r\n", true, "GET", "/pending",
                  Query{{"client", "3"}, {"since", "7"}}},
        ParseCase{"query_pieces", "GET /x?a=1&&b=&=c&d=x=y&e=%zz&f=a+b%21 HTTP/1.1\r\n\r\n", true, "GET", "/x",
                  Query{{"a", "1"}, {"d", "x=y"}, {"e", "%zz"}, {"f", "a b!"}}},
        ParseCase{"later_key_replaces", "GET /x?k=1&k=2 HTTP/1.1\r\n\r\n", true, "GET", "/x", Query{{"k", "2"}}},
        ParseCase{"path_not_decoded", "GET /a%20b?x=%41 HTTP/1.1\r\n\r\n", true, "GET", "/a%20b", Query{{"x", "A"}}},
        ParseCase{"runs_of_spaces_and_method_case_kept", "  get   /p   HTTP/1.1 \r\n\r\n", true, "get", "/p"},
        ParseCase{"no_version_still_parses", "POST /answer\r\n\r\n", true, "POST", "/answer"},
        ParseCase{"body_incomplete", "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabcd", false},
        ParseCase{"body_longer_than_length_kept_whole", "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabcdefghijkl",
                  true, "POST", "/a", {}, "abcdefghijkl"},
        ParseCase{"length_abc_is_zero", "POST /a HTTP/1.1\r\nContent-Length: abc\r\n\r\n", true, "POST", "/a"},
        ParseCase{"last_length_wins", "POST /a HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: x\r\n\r\n", true, "POST",
                  "/a"},
        ParseCase{"last_length_wins_other_way", "POST /a HTTP/1.1\r\nContent-Length: x\r\nContent-Length: 5\r\n\r\nab",
                  false},
        ParseCase{"negative_length_satisfied", "POST /a HTTP/1.1\r\nContent-Length: -4\r\n\r\n", true, "POST", "/a"},
        ParseCase{"first_origin_wins_and_trimmed", "GET / HTTP/1.1\r\nOrigin: \t http://a:1 \r\nORIGIN: http://b\r\n\r\n",
                  true, "GET", "/", {}, {}, QString("http://a:1")},
        ParseCase{"blank_origin_is_empty", "GET / HTTP/1.1\r\nOrigin:    \r\n\r\n", true, "GET", "/", {}, {}, QString("")},
        ParseCase{"empty_origin_line_ignored", "GET / HTTP/1.1\r\nOrigin:\r\n\r\n", true, "GET", "/"},
        ParseCase{"space_before_colon_matches_nothing", "GET / HTTP/1.1\r\nOrigin : http://a\r\n\r\n", true, "GET", "/"},
        ParseCase{"lone_lf_stays_inside_line", "GET / HTTP/1.1\r\nX: 1\nOrigin: http://a\r\n\r\n", true, "GET", "/"},
        ParseCase{"leading_colons_skipped", "GET / HTTP/1.1\r\n::Origin: http://a\r\n\r\n", true, "GET", "/", {}, {},
                  QString("http://a")}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The first Host header is kept and the later "host: other" is ignored. The invalid 0xff byte in
// the path is decoded to the UTF-8 replacement sequence rather than failing the parse.
TEST(BridgeParse, KeepsTheHostHeaderAndDecodesBadUtf8WithReplacement)
{
    const auto req = BridgeServer::parseHttpRequest("GET /\xff HTTP/1.1\r\nHost: 127.0.0.1:8763\r\nhost: other\r\n\r\n");
    ASSERT_TRUE(req);
    EXPECT_EQ(req->path, QString::fromUtf8("/\xef\xbf\xbd"));
    EXPECT_EQ(req->host, QString("127.0.0.1:8763"));
}

// urlDecode works all-or-nothing. If any escape is malformed or the decoded bytes are not valid
// UTF-8, the whole input comes back unchanged, plus signs included. Already-decoded non-ASCII text
// around a valid escape is kept.
TEST(BridgeUrlDecode, DecodesOrLeavesTheTextAsSent)
{
    const std::pair<QString, QString> cases[] = {
        {"a+b%21", "a b!"},
        {"%zz", "%zz"},
        {"a+%zz", "a+%zz"},    // a failed decode keeps the plus signs
        {"%", "%"},
        {"%4", "%4"},
        {"%C3%A9", QString::fromUtf8("\xc3\xa9")},
        {"%C3", "%C3"},        // not valid UTF-8
        {"%ff+x", "%ff+x"},
        {"", ""},
        {QString::fromUtf8("\xc3\xa9%20"), QString::fromUtf8("\xc3\xa9 ")},
    };
    // Streaming the input after a failed check tells which of the cases broke.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BridgeServer::urlDecode(in), out) << in.toStdString();
}

TEST(BridgeResponses, PlainBytesWithoutAndWithEcho)
{
    // The reason phrase comes from the status code, and Content-Length counts bytes: 9 for "not
    // found".
    EXPECT_EQ(BridgeServer::plain(404, "not found", std::nullopt),
              QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                         "Content-Length: 9\r\n\r\nnot found"));
    // With an origin to echo, the three CORS lines go between Content-Type and Connection.
    // Content-Length is 2 because the body is one two-byte UTF-8 character.
    EXPECT_EQ(BridgeServer::plain(200, QString::fromUtf8("\xc3\xa9"), QString("http://a:1")),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                         "Access-Control-Allow-Origin: http://a:1\r\nVary: Origin\r\n"
                         "Access-Control-Allow-Private-Network: true\r\nConnection: close\r\nContent-Length: 2\r\n\r\n\xc3\xa9"));
    // An echo value holding a comma is dropped entirely, so the response matches the one without
    // an origin.
    EXPECT_EQ(BridgeServer::plain(403, "bad token", QString("http://a, http://b")),
              QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                         "Content-Length: 9\r\n\r\nbad token"));
    // The CR/LF in the echo value never reaches the output: no Set-Cookie line appears and no echo
    // headers are written at all.
    EXPECT_EQ(BridgeServer::head(204, "No Content", "text/plain; charset=utf-8", 0, QString("x\r\nSet-Cookie: a")),
              QByteArray("HTTP/1.1 204 No Content\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                         "Content-Length: 0\r\n\r\n"));
}

// QJsonObject keeps its keys sorted, so "requests" comes before "scale" and "seq". The output is
// compact, and the integer 7 is written as 7, not 7.0. Content-Length is taken from the body's
// actual size.
TEST(BridgeResponses, JsonIsCompactWithIntegersKept)
{
    const QByteArray bytes = BridgeServer::json(
        QJsonObject{{"seq", 7}, {"scale", 2.5}, {"requests", QJsonArray{QJsonObject{{"id", 3}}}}}, std::nullopt);
    const QByteArray body = R"({"requests":[{"id":3}],"scale":2.5,"seq":7})";
    EXPECT_EQ(bytes, "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\n"
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// The caller's text becomes the reason phrase verbatim, even in lower case. Unlike plain,
// Content-Length comes before Connection here. The lengths are 19 and 17 bytes.
TEST(BridgeResponses, ForwardStatusUsesTheTextAsReason)
{
    EXPECT_EQ(BridgeServer::forwardStatus(503, "service unavailable"),
              QByteArray("HTTP/1.1 503 service unavailable\r\nContent-Type: text/plain; charset=utf-8\r\n"
                         "Content-Length: 19\r\nConnection: close\r\n\r\nservice unavailable"));
    EXPECT_EQ(BridgeServer::forwardStatus(413, "Payload Too Large"),
              QByteArray("HTTP/1.1 413 Payload Too Large\r\nContent-Type: text/plain; charset=utf-8\r\n"
                         "Content-Length: 17\r\nConnection: close\r\n\r\nPayload Too Large"));
}

// preflight always lists the methods, headers and max age. The echo block sits just before
// Content-Length and only when an origin is given. eventStreamHead has no Content-Length and uses
// keep-alive, because the stream stays open.
TEST(BridgeResponses, PreflightAndEventStreamHeads)
{
    EXPECT_EQ(BridgeServer::preflight(QString("http://localhost:3000")),
              QByteArray("HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                         "Access-Control-Allow-Headers: Content-Type\r\nAccess-Control-Max-Age: 86400\r\n"
                         "Access-Control-Allow-Origin: http://localhost:3000\r\nVary: Origin\r\n"
                         "Access-Control-Allow-Private-Network: true\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(BridgeServer::preflight(std::nullopt),
              QByteArray("HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
                         "Access-Control-Allow-Headers: Content-Type\r\nAccess-Control-Max-Age: 86400\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(BridgeServer::eventStreamHead(std::nullopt),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-cache\r\n"
                         "Connection: keep-alive\r\n\r\n"));
    EXPECT_EQ(BridgeServer::eventStreamHead(QString("http://a")),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-cache\r\n"
                         "Access-Control-Allow-Origin: http://a\r\nVary: Origin\r\nAccess-Control-Allow-Private-Network: true\r\n"
                         "Connection: keep-alive\r\n\r\n"));
}
} // namespace
