// A local client cannot starve the bridge: held connections, stalled requests and huge declared lengths.
#include "BridgeTestServer.h"
#include "bridge/HttpParse.h"
#include <QElapsedTimer>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {
// True once the server has closed the connection (end of stream or reset), false while it stays open.
bool closedByServer(RawClient& c, int ms)
{
    // readAll runs until the time-out or the end of stream; only whether it ended matters here.
    bool ended = false;
    c.readAll(ms, &ended);
    return ended;
}

QByteArray pingRequest()
{
    return "GET /ping HTTP/1.1\r\n\r\n";
}
} // namespace

TEST(ServerLimits, OpenFileLimitIsRaisedToTheHardLimitAtStart)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // When the soft limit already equals the hard one, it is lowered to 64 first so the raise at
    // start is visible; lowering the soft limit needs no privilege.
    if (before.rlim_cur == before.rlim_max && before.rlim_max > 64) {
        rlimit lowered = before;
        lowered.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    LogSink sink;
    BridgeServer server(testOptions(&sink));
    server.start();
    ASSERT_TRUE(server.isRunning());
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, after.rlim_max);
}

TEST(ServerLimits, ANewcomerReplacesTheOldestIdleConnectionWhenFull)
{
    LogSink sink;
    BridgeServer::Options o = testOptions(&sink);
    o.maxConnections = 8;
    // A long header time-out, so held connections leave only by being replaced.
    o.headerTimeout = std::chrono::milliseconds(60000);
    BridgeServer server(o);
    server.start();
    ASSERT_TRUE(server.isRunning());

    std::vector<std::unique_ptr<RawClient>> held;
    const auto hold = [&] {
        held.push_back(std::make_unique<RawClient>(server.port()));
        held.back()->send("GET /pi");  // never finished
        // The pause keeps accept order equal to creation order, so the oldest connection is well
        // defined.
        QThread::msleep(50);           // accepted in this order
    };
    for (int i = 0; i < 8; ++i)
        hold();
    // Full: each newcomer costs the oldest held connection, and an ordinary request still gets its answer.
    hold();
    hold();
    // This request is the third newcomer after the eight: each costs the oldest held one, so
    // held[0] to held[2] close and held[3] to held[9] stay.
    EXPECT_TRUE(jsonBodyOf(exchange(server.port(), pingRequest())).contains("token"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(closedByServer(*held[i], 2000)) << "held connection " << i;
    for (int i = 3; i < 10; ++i)
        EXPECT_FALSE(closedByServer(*held[i], 50)) << "held connection " << i;
    EXPECT_TRUE(sink.contains("tavu-bridge: 8 connections open, dropping the oldest idle one"));
}

TEST(ServerLimits, EveryUnfinishedRequestHasATimeLimit)
{
    LogSink sink;
    BridgeServer::Options o = testOptions(&sink);
    o.requestTimeout = std::chrono::milliseconds(300);
    BridgeServer server(o);
    server.start();
    ASSERT_TRUE(server.isRunning());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"complete head, body never finishes", "POST /answer HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\""},
        {"malformed request line", "GARBAGE\r\n\r\n"},
        {"relayed head, body never finishes", "POST /api/notes HTTP/1.1\r\nContent-Length: 10\r\n\r\n12"},
    };
    for (const auto& c : cases) {
        RawClient client(server.port());
        ASSERT_TRUE(client.send(c.bytes));
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(closedByServer(client, 5000)) << c.name;
        // The lower bound, with slack under 300 ms for timer granularity, shows the close came
        // from the request time-out and not from parsing.
        EXPECT_GE(clock.elapsed(), 250) << c.name;
    }
    EXPECT_TRUE(sink.contains("tavu-bridge: request timeout 0.3s, dropping connection"));
}

TEST(ServerLimits, StalledRequestsShareOneBudgetOfBufferedBytes)
{
    LogSink sink;
    BridgeServer::Options o = testOptions(&sink);
    o.maxLocalRequest = 4096;
    o.maxBufferedTotal = 8192;
    BridgeServer server(o);
    server.start();
    ASSERT_TRUE(server.isRunning());
    const QByteArray head = "POST /answer HTTP/1.1\r\nContent-Length: 4000\r\n\r\n";
    RawClient a(server.port()), b(server.port()), c(server.port());
    ASSERT_TRUE(a.send(head + QByteArray(3000, 'a')));
    QThread::msleep(50);
    ASSERT_TRUE(b.send(head + QByteArray(2800, 'b')));
    QThread::msleep(50);
    ASSERT_FALSE(closedByServer(a, 100));
    // The third brings the total over the budget: the largest unfinished request goes.
    ASSERT_TRUE(c.send(head + QByteArray(2900, 'c')));
    EXPECT_TRUE(closedByServer(a, 2000));
    EXPECT_FALSE(closedByServer(b, 100));
    EXPECT_FALSE(closedByServer(c, 100));
    // What is left still completes normally.
    ASSERT_TRUE(b.send(QByteArray(1200, 'b')));
    EXPECT_TRUE(b.readAll(2000).startsWith("HTTP/1.1 403 Forbidden"));
}

TEST(ServerLimits, ContentLengthNearTheIntegerLimitDoesNotWrapAround)
{
    const QByteArray request = "POST /answer HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n{}";
    const HttpParse parsed = parseHttp(request);
    // The largest qint64 is kept as the needed byte count, not wrapped to a negative value.
    EXPECT_EQ(parsed.state, HttpParse::NeedBody);
    EXPECT_EQ(parsed.needBytes, std::numeric_limits<qint64>::max());
    EXPECT_FALSE(BridgeServer::parseHttpRequest(request));

    // The server does not wait for a body that can never fit.
    LogSink sink;
    BridgeServer server(testOptions(&sink));
    server.start();
    ASSERT_TRUE(server.isRunning());
    // Both lengths at the top of the range and a plain oversize one make the server close at once
    // instead of waiting for body bytes.
    for (const QByteArray& length : {QByteArray("9223372036854775807"), QByteArray("9223372036854775806"),
                                    QByteArray("1048577")}) {
        RawClient client(server.port());
        ASSERT_TRUE(client.send("POST /answer HTTP/1.1\r\nContent-Length: " + length + "\r\n\r\n{}"));
        EXPECT_TRUE(closedByServer(client, 1000)) << length.toStdString();
    }
}
