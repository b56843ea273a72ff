/*
 * Tests the decision on a buffered client request for the relay. bridgeForwardPlan returns a kind
 * and, only for Forward, the exact bytes to pass on. The table cases follow the rules in the order
 * the code applies them, so a request that breaks two rules shows which one decides.
 * forwardHeaderVerdict and forwardPlanWith split the header judgement from the body rules. The
 * second test shows that a verdict kept from the header gives the same plan as a fresh call for
 * every arriving prefix.
 */
#include "bridge/ForwardPlan.h"
#include <gtest/gtest.h>

namespace {
using Plan = BridgeServer::ForwardPlan;

// Readable names make EXPECT_STREQ failures say which kind came back; "?" covers values outside
// the enum.
const char* kindName(Plan::Kind k)
{
    switch (k) {
    case Plan::Forward: return "forward";
    case Plan::Local: return "local";
    case Plan::NeedMore: return "needMore";
    case Plan::BadRequest: return "badRequest";
    case Plan::TooLarge: return "tooLarge";
    case Plan::NotImplemented: return "notImplemented";
    }
    return "?";
}

QByteArray get(const QByteArray& target, const QByteArray& headers = {})
{
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// The length is inserted verbatim, so malformed values such as "+5" or " \t " can be sent.
QByteArray post(const QByteArray& target, const QByteArray& length, const QByteArray& body,
                const QByteArray& headers = {})
{
    return "POST " + target + " HTTP/1.1\r\nContent-Length: " + length + "\r\n" + headers + "\r\n" + body;
}

struct Case {
    const char* name;
    QByteArray buffer;
    Plan::Kind kind;
    QByteArray forwarded = {};  // Forward only; empty = the whole buffer
    // Passed as the second argument of bridgeForwardPlan; false switches the relay off.
    bool enabled = true;
};
} // namespace

// Length edges: 9223372036854775807 still parses but is over the limit, so TooLarge, while one
// more overflows and is BadRequest. Spaces, tabs and leading zeros are accepted, and the buffer is
// forwarded unchanged. With a length, surplus bytes are cut: 12 bytes for length 10 forward the
// header plus "0123456789". Without a length, bytes after the header are forwarded up to 1048576.
// The desktop block matches any case after "/api/", but "/API/" is never relayed at all.
TEST(ForwardPlan, EveryRuleInItsOrder)
{
    // 1048576 bytes, the largest body accepted.
    const QByteArray mib(1048576, 'b');
    const Case cases[] = {
        // 1-4: the switch, an incomplete header, the request line and the path decide what stays local.
        {"relay switched off", get("/app"), Plan::Local, {}, false},
        {"header not complete", "GET /app HTTP/1.1\r\nHost: x\r\n", Plan::Local},
        {"request line with one token", "GET\r\n\r\n", Plan::Local},
        {"empty header", "\r\n\r\n", Plan::Local},
        {"/app", get("/app"), Plan::Forward},
        {"/app/index.html", get("/app/index.html"), Plan::Forward},
        {"/app with a query", get("/app?x=1"), Plan::Forward},
        {"runs of spaces in the request line", "GET   /app/   HTTP/1.1\r\n\r\n", Plan::Forward},
        {"/api/notes", post("/api/notes", "2", "{}"), Plan::Forward},
        {"/apps is local", get("/apps"), Plan::Local},
        {"/apix is local", get("/apix"), Plan::Local},
        {"/APP/ is local", get("/APP/"), Plan::Local},
        {"/api alone is local", get("/api"), Plan::Local},
        {"encoded /app is local", get("/%61pp/"), Plan::Local},
        // 5: line endings, only for relayed paths.
        {"bare LF ends a header line", get("/app", "Host: a\nX: b\r\n"), Plan::BadRequest},
        {"lone CR inside a line", get("/app", "X: a\rb\r\n"), Plan::BadRequest},
        {"header begins with LF", "\nGET /app HTTP/1.1\r\n\r\n", Plan::BadRequest},
        {"CR as the header's last byte", "GET /app HTTP/1.1\r\nX: a\r\r\n\r\n", Plan::BadRequest},
        {"bare LF on a local path is the local parser's", get("/ping", "X: a\nb\r\n"), Plan::Local},
        // 6: framing headers.
        {"transfer-encoding", post("/api/x", "2", "{}", "Transfer-Encoding: chunked\r\n"), Plan::BadRequest},
        {"transfer-encoding in capitals", get("/app", "TRANSFER-ENCODING: identity\r\n"), Plan::BadRequest},
        {"transfer-encoding without a value is no header", get("/app", "Transfer-Encoding:\r\n"), Plan::Forward},
        {"a name with a space before the colon is another name", get("/app", "Transfer-Encoding : chunked\r\n"),
         Plan::Forward},
        {"two content-lengths", post("/api/x", "2", "{}", "content-length: 2\r\n"), Plan::BadRequest},
        {"leading colons are skipped", post("/api/x", "2", "{}", "::Content-Length: 2\r\n"), Plan::BadRequest},
        // 7: the desktop block, after the framing checks and before the length checks.
        {"/api/desktop", get("/api/desktop"), Plan::NotImplemented},
        {"/api/desktop/anything", get("/api/desktop/anything"), Plan::NotImplemented},
        {"/api/desktop with a query", get("/api/desktop?a=b"), Plan::NotImplemented},
        {"/api/desktops is relayed", get("/api/desktops"), Plan::Forward},
        {"desktop with a bad length", post("/api/desktop", "+5", "12345"), Plan::NotImplemented},
        {"desktop with transfer-encoding", get("/api/desktop", "Transfer-Encoding: chunked\r\n"), Plan::BadRequest},
        // Forms an upstream might normalise into the blocked path.
        {"double slash", get("/api//desktop"), Plan::BadRequest},
        {"dot segment", get("/api/./desktop"), Plan::BadRequest},
        {"dot-dot segment", get("/api/x/../desktop"), Plan::BadRequest},
        {"dot-dot at the end", get("/app/.."), Plan::BadRequest},
        {"out of /app into the block", get("/app/../api/desktop"), Plan::BadRequest},
        {"encoded slash", get("/api/desktop%2Fx"), Plan::BadRequest},
        {"encoded dot, lower case", get("/api/%2e/desktop"), Plan::BadRequest},
        {"encoded letter", get("/api/%64esktop"), Plan::BadRequest},
        {"encoded letter in capitals", get("/api/desk%54op/x"), Plan::BadRequest},
        {"any escape in a relayed path", get("/app/a%20b"), Plan::BadRequest},
        {"an escape in the query is no path", get("/app/x?q=%2e%2e"), Plan::Forward},
        {"desktop in capitals", get("/API/desktop"), Plan::Local},
        {"desktop, mixed case", get("/api/Desktop"), Plan::NotImplemented},
        {"below desktop, upper case", get("/api/DESKTOP/x"), Plan::NotImplemented},
        {"desktops in capitals is relayed", get("/api/DESKTOPS"), Plan::Forward},
        {"backslash", get("/api/x\\..\\desktop"), Plan::BadRequest},
        {"semicolon", get("/api/desktop;x"), Plan::BadRequest},
        {"dots inside a name are fine", get("/app/a..b/.c"), Plan::Forward},
        {"the query is not a path", get("/api/x?p=/../desktop"), Plan::Forward},
        // 8: without a length.
        {"bytes after a GET are relayed as received", get("/app") + "extra", Plan::Forward},
        {"exactly 1 MiB after the header", get("/api/up") + mib, Plan::Forward},
        {"over 1 MiB after the header", get("/api/up") + mib + "x", Plan::TooLarge},
        // 9: the length's form and size.
        {"length +5", post("/api/x", "+5", "12345"), Plan::BadRequest},
        {"length -1", post("/api/x", "-1", ""), Plan::BadRequest},
        {"length of spaces only", post("/api/x", " \t ", ""), Plan::BadRequest},
        {"length with a letter", post("/api/x", "5a", "12345"), Plan::BadRequest},
        {"length past 64 bits", post("/api/x", "9223372036854775808", ""), Plan::BadRequest},
        {"largest 64-bit length", post("/api/x", "9223372036854775807", ""), Plan::TooLarge},
        {"length 1048577", post("/api/x", "1048577", ""), Plan::TooLarge},
        {"length with spaces and tabs around it", post("/api/x", "\t2 ", "{}"), Plan::Forward,
         post("/api/x", "\t2 ", "{}")},
        {"length with leading zeros", post("/api/x", "0002", "{}"), Plan::Forward, post("/api/x", "0002", "{}")},
        // 10-11: the body.
        {"length 1048576 complete", post("/api/x", "1048576", mib), Plan::Forward},
        {"length 1048576 short by one", post("/api/x", "1048576", mib.left(1048575)), Plan::NeedMore},
        {"4 of 10 body bytes", post("/api/x", "10", "0123"), Plan::NeedMore},
        {"12 bytes for a body of 10", post("/api/x", "10", "0123456789ab"), Plan::Forward,
         post("/api/x", "10", "0123456789")},
        {"length 0 drops what follows", post("/api/x", "0", "next"), Plan::Forward, post("/api/x", "0", "")},
    };
    for (const Case& c : cases) {
        const Plan plan = bridgeForwardPlan(c.buffer, c.enabled);
        EXPECT_STREQ(kindName(plan.kind), kindName(c.kind)) << c.name;
        if (c.kind == Plan::Forward) {
            // An empty forwarded field means the whole buffer is expected.
            const QByteArray expected = c.forwarded.isEmpty() ? c.buffer : c.forwarded;
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabyte buffers.
            EXPECT_TRUE(plan.bytes == expected) << c.name;
        } else {
            // Every kind other than Forward must carry no bytes.
            EXPECT_TRUE(plan.bytes.isEmpty()) << c.name;
        }
    }
}

TEST(ForwardPlan, KeptHeaderVerdictGivesTheSamePlanAsChunksArrive)
{
    // The receive loop judges the header once and then only the body rules run.
    const QByteArray whole = post("/api/x", "10", "0123456789ab");
    // Index of the blank line; the body starts 4 bytes later.
    const qsizetype headerEnd = whole.indexOf("\r\n\r\n");
    const ForwardHeader verdict = forwardHeaderVerdict(whole, headerEnd);
    // Prefixes run from the bare header (0 body bytes) to all 12. Below 10 body bytes both plans
    // are NeedMore; from 10 on, both forward the header plus the first 10 bytes.
    for (qsizetype size = headerEnd + 4; size <= whole.size(); ++size) {
        const QByteArray chunk = whole.left(size);
        const Plan kept = forwardPlanWith(chunk, verdict);
        const Plan fresh = bridgeForwardPlan(chunk, true);
        EXPECT_EQ(kept.kind, fresh.kind) << size;
        EXPECT_TRUE(kept.bytes == fresh.bytes) << size;
    }
}

// A path is relayed when it is exactly "/app" or starts with "/app/" or "/api/". The match is
// case-sensitive, a query is not stripped ("/app?x" fails), and a path without a leading slash
// never matches.
TEST(ForwardPlan, ForwardPaths)
{
    const std::pair<const char*, bool> cases[] = {
        {"/app", true}, {"/app/", true}, {"/app/x/y", true}, {"/api/", true}, {"/api/notes", true},
        {"/api", false}, {"/apps", false}, {"/apix", false}, {"/APP/", false}, {"/app?x", false}, {"", false},
        {"app/", false},
    };
    for (const auto& [path, relayed] : cases)
        EXPECT_EQ(BridgeServer::isForwardPath(QString::fromUtf8(path)), relayed) << path;
}
