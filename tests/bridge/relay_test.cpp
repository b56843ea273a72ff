// The relay against a stand-in internal bridge: exact bytes both ways, the gate, the cap and every ending.
#include "RelayCases.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

namespace {
// The exact bytes of the relay's 502 answer; tests compare whole responses, so status line,
// headers and body must all match.
const QByteArray kBadGateway = BridgeServer::forwardStatus(502, "bad gateway");

// Each test gets its own fake upstream, log sink and server whose relay port points at that
// upstream; the projects file is deleted before and after each test so origin bindings written by
// one test cannot widen the gate for the next.
class Relay : public testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QDir::homePath() + "/.quillfen/projects.json");
        server = startServer(upstream.port());
        port = server->port();
    }
    void TearDown() override { QFile::remove(QDir::homePath() + "/.quillfen/projects.json"); }

    // A generous time-out unless a test is about it: a loaded machine must not turn replies into 504s.
    std::unique_ptr<BridgeServer> startServer(quint16 relayPort,
                                              std::chrono::milliseconds timeout = std::chrono::milliseconds(60000))
    {
        BridgeServer::Options o = testOptions(&sink);
        o.relayPort = relayPort;
        o.forwardTimeout = timeout;
        auto s = std::make_unique<BridgeServer>(o);
        s->start();
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void.
        EXPECT_TRUE(s->isRunning());
        return s;
    }

    // Declared before server, so it is constructed first and destroyed after it: SetUp reads its
    // port, and the server is gone before its upstream is.
    FakeUpstream upstream;
    LogSink sink;
    std::unique_ptr<BridgeServer> server;
    quint16 port = 0;
};
} // namespace

TEST_F(Relay, RequestAndReplyPassByteForByte)
{
    const QByteArray head = "POST /api/notes?x=1&y=%20 HTTP/1.1\r\nX-Odd:   spaced  \r\nContent-Length: 10\r\n\r\n";
    // The explicit size keeps the leading NUL byte from ending the array; the unusual version,
    // status and binary body show the reply comes back without being read.
    const QByteArray reply = QByteArray("HTTP/1.0 299 Whatever\r\nX: y\r\n\r\n") + QByteArray("\0\x01\xff body", 9);
    upstream.setReply(reply);
    RawClient client(port);
    client.send(head + QByteArray("\0\x01\x02\x03", 4));
    // The server has the bytes, and has answered a request sent after them on its one thread.
    ASSERT_TRUE(eventually([&] { return client.unacknowledged() == 0; }));
    EXPECT_NE(ping(port).client, 0);
    // With 4 of the 10 declared body bytes in, the upstream must not have been contacted: the
    // relay waits for the whole body.
    EXPECT_EQ(upstream.connections(), 0) << "relayed before the declared body was complete";
    // 4 + 6 = 10 completes the body; the check on the upstream's request below shows the two extra
    // bytes were left out.
    client.send("456789" + QByteArray("ab"));  // two bytes past the declared body
    bool ended = false;
    EXPECT_EQ(client.readAll(5000, &ended), reply);
    EXPECT_TRUE(ended);
    ASSERT_EQ(upstream.requests().size(), 1);
    EXPECT_EQ(upstream.requests()[0], head + QByteArray("\0\x01\x02\x03", 4) + "456789");
}

TEST_F(Relay, RelayedPathsPassTheHostAndOriginGate)
{
    writeTestFile(QDir::homePath() + "/.quillfen/projects.json", R"({"bindings":{"http://localhost:3000":"/p"}})");
    const QString extension(32, u'c');
    ScopedEnv env;
    env.set("QUILLFEN_EXTENSION_ID", extension);
    const QByteArray own = QByteArray::number(port);
    // Each case pairs extra headers with whether the request must reach the upstream; the last one
    // shows an acceptable Host does not rescue a foreign Origin.
    const RelayCase cases[] = {
        {"", true},
        {"Origin: http://127.0.0.1:" + own + "\r\n", true},
        {"Origin: http://localhost:" + own + "\r\n", true},
        {"Origin: http://LOCALHOST:3000\r\n", true},
        {"Origin: chrome-extension://" + extension.toUtf8() + "\r\n", true},
        {"Host: 127.0.0.1:" + own + "\r\n", true},
        {"Host: localhost:" + own + "\r\n", true},
        {"Origin: http://evil.example\r\n", false},
        {"Origin: http://127.0.0.1:1\r\n", false},
        {"Origin: null\r\n", false},
        {"Host: rebound.example:" + own + "\r\n", false},
        {"Host: 127.0.0.1:" + own + "\r\nOrigin: http://evil.example\r\n", false},
    };
    expectRelayedOrRefused(port, upstream, cases);
}

TEST_F(Relay, RefusedPlansNeverReachTheUpstream)
{
    // Each case pairs a request with the answer the relay gives itself: a bare LF inside the head
    // and an empty path segment get 400, a path under the blocked prefix gets 501, and an
    // over-large declared length gets 413 from the head alone.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"GET /app/ HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", BridgeServer::forwardStatus(400, "bad request")},
        {"GET /api//desktop HTTP/1.1\r\n\r\n", BridgeServer::forwardStatus(400, "bad request")},
        {"GET /api/desktop/x HTTP/1.1\r\n\r\n", BridgeServer::forwardStatus(501, "not implemented")},
        {"POST /api/x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", BridgeServer::forwardStatus(413, "Payload Too Large")},
    };
    for (const auto& [request, answer] : cases)
        EXPECT_EQ(exchange(port, request), answer) << request.toStdString();
    EXPECT_EQ(upstream.connections(), 0);
}

TEST_F(Relay, SixteenInFlightAndTheSeventeenthRefused)
{
    // Twice, so that the count of relays in flight is seen to come back down exactly.
    for (int round = 0; round < 2; ++round) {
        // Hold mode keeps each upstream connection open without answering until release, so the
        // relays stay in flight.
        upstream.setMode(FakeUpstream::Mode::Hold);
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < BridgeServer::forwardMaxConcurrent; ++i) {
            clients.push_back(std::make_unique<RawClient>(port));
            clients.back()->send("GET /app/" + QByteArray::number(i) + " HTTP/1.1\r\n\r\n");
        }
        // Waiting until the upstream holds all of them makes sure the limit is reached before the
        // late request is sent.
        ASSERT_TRUE(eventually([&] { return upstream.held() == BridgeServer::forwardMaxConcurrent; }));
        EXPECT_EQ(exchange(port, "GET /app/late HTTP/1.1\r\n\r\n"), BridgeServer::forwardStatus(503, "service unavailable"));
        upstream.release();
        for (auto& c : clients)
            EXPECT_TRUE(c->readAll().endsWith("up"));
    }
    // Two rounds of the maximum and nothing more: the late requests never reached the upstream.
    EXPECT_EQ(upstream.requests().size(), 2 * BridgeServer::forwardMaxConcurrent);
}

TEST_F(Relay, SilentUpstreamTimesOut)
{
    // The fixture's server stays up; a second one with a 300 ms forward time-out is pointed at the
    // same holding upstream.
    upstream.setMode(FakeUpstream::Mode::Hold);
    const auto impatient = startServer(upstream.port(), std::chrono::milliseconds(300));
    EXPECT_EQ(exchange(impatient->port(), "GET /app HTTP/1.1\r\n\r\n"), BridgeServer::forwardStatus(504, "gateway timeout"));
    EXPECT_TRUE(sink.contains(QString("tavu-bridge: forward timeout to 127.0.0.1:%1").arg(upstream.port())));
    upstream.release();
}

TEST_F(Relay, ReplyUpToTheCapPassesAndOneByteMoreIsDropped)
{
    QByteArray reply(BridgeServer::forwardMaxResponse, 'r');
    reply.replace(0, 4, "HTTP");
    upstream.setReply(reply);
    bool ended = false;
    {
        RawClient client(port);
        client.send("GET /app/big HTTP/1.1\r\n\r\n");
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing megabytes of both
        // arrays.
        EXPECT_TRUE(client.readAll(20000, &ended) == reply);
        EXPECT_TRUE(ended);
    }
    upstream.setReply(reply + "!");
    RawClient client(port);
    client.send("GET /app/bigger HTTP/1.1\r\n\r\n");
    // One byte over the cap: the client gets nothing at all, not a truncated reply, and the
    // connection is closed.
    EXPECT_TRUE(client.readAll(20000, &ended).isEmpty());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sink.contains("tavu-bridge: forward response over 33554432 bytes, dropping"));
}

TEST_F(Relay, UpstreamEndingWithoutAWordIsABadGateway)
{
    // The upstream accepts and closes without sending a byte; this ends in 502 without any forward
    // log line, unlike the time-out and refusal cases.
    upstream.setMode(FakeUpstream::Mode::CloseSilently);
    EXPECT_EQ(exchange(port, "GET /app HTTP/1.1\r\n\r\n"), kBadGateway);
    for (const QString& line : sink.all())
        EXPECT_FALSE(line.contains("forward")) << line.toStdString();
}

TEST_F(Relay, RefusedUpstreamIsABadGatewayAtOnce)
{
    // The time-out is far away: the answer comes from the refusal itself.
    const auto refused = startServer(FakeUpstream::closedPort());
    // A closed port refuses at once; the 10 s read limit is far below the 60 s forward time-out,
    // so a 502 here can only come from the refusal.
    EXPECT_EQ(exchange(refused->port(), "GET /app/ HTTP/1.1\r\n\r\n", 10000), kBadGateway);
    const QStringList lines = sink.all();
    ASSERT_EQ(lines.filter("tavu-bridge: forward upstream failed: ").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("forward upstream failed: ")[0].contains("refused", Qt::CaseInsensitive));
}

TEST_F(Relay, SwitchedOffRelayLeavesThePathsToTheLocalRoutes)
{
    // The switch is read per request on the running server: off, even the blocked desktop path,
    // which would answer 501, falls through to the local 404.
    server->forwardEnabled = false;
    EXPECT_EQ(exchange(port, "GET /app/ HTTP/1.1\r\n\r\n"), BridgeServer::plain(404, "not found", std::nullopt));
    EXPECT_EQ(exchange(port, "GET /api/desktop HTTP/1.1\r\n\r\n"), BridgeServer::plain(404, "not found", std::nullopt));
    server->forwardEnabled = true;
    EXPECT_TRUE(exchange(port, "GET /app/ HTTP/1.1\r\n\r\n").endsWith("up"));
    EXPECT_EQ(upstream.requests().size(), 1);
}
