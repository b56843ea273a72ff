/*
 * Drives the bridge server's local HTTP routes over real sockets and checks exact response bytes:
 * client ids and the shared token from /ping, credential checks on every route, the Origin and
 * Host gates, header time-outs, oversize and half-closed requests, event-stream framing and
 * cleanup, port conflicts and close-on-exec on sockets. The fixture removes the projects file,
 * starts a server whose transcriber only reports the body size, and pings once, so that client
 * holds id 1 and each later ping gets the next id. get and post open a new connection per request
 * through exchange.
 */
#include "BridgeTestServer.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstring>
#include <unistd.h>

namespace {
class BridgeServerSockets : public testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(QDir::homePath() + "/.quillfen/projects.json");
        server = std::make_unique<BridgeServer>(testOptions(&sink));
        // Reporting the body size lets /voice be checked by exact bytes without real
        // transcription.
        server->transcriber = [](const QByteArray& body) { return QString("heard %1 bytes").arg(body.size()); };
        server->start();
        ASSERT_TRUE(server->isRunning());
        port = server->port();
        ASSERT_NE(port, 0);
        creds = ping(port);
    }
    void TearDown() override { QFile::remove(QDir::homePath() + "/.quillfen/projects.json"); }

    QByteArray get(const QString& target, const QByteArray& extraHeaders = {})
    {
        return exchange(port, "GET " + target.toUtf8() + " HTTP/1.1\r\n" + extraHeaders + "\r\n");
    }
    QByteArray post(const QString& target, const QByteArray& body, const QByteArray& extraHeaders = {})
    {
        return exchange(port, "POST " + target.toUtf8() + " HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\n" + extraHeaders + "\r\n" + body);
    }
    QString cq() const { return QString("client=%1&token=%2").arg(creds.client).arg(creds.token); }
    // rest is pasted just before the closing brace, so it must start with a comma.
    QByteArray bodyCreds(const QString& rest = {}) const
    {
        return QString(R"({"client":%1,"token":"%2"%3})").arg(creds.client).arg(creds.token, rest).toUtf8();
    }

    LogSink sink;
    std::unique_ptr<BridgeServer> server;
    quint16 port = 0;
    Credentials creds;
};

const QByteArray kBadToken = BridgeServer::plain(403, "bad token", std::nullopt);
const QByteArray kNotFound = BridgeServer::plain(404, "not found", std::nullopt);
const QByteArray kOk = BridgeServer::json(QJsonObject{{"ok", 1}}, std::nullopt);

TEST_F(BridgeServerSockets, PingHandsOutIncreasingIdsAndOneToken)
{
    // Id 1 comes from SetUp's ping; the second ping below gets 2 with the same token.
    EXPECT_EQ(creds.client, 1);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(creds.token).hasMatch());
    const QByteArray second = get("/ping");
    EXPECT_EQ(second, BridgeServer::json(QJsonObject{{"app", "quillfen-bridge"}, {"compat", "tavu-bridge"}, {"version", 1},
                                                     {"client", 2}, {"token", creds.token}},
                                         std::nullopt));
    // A second start changes nothing.
    server->start();
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(ping(port).token, creds.token);
    // The token must appear in no log line.
    for (const QString& line : sink.all())
        EXPECT_FALSE(line.contains(creds.token)) << line.toStdString();
}

TEST_F(BridgeServerSockets, CredentialsAreCheckedOnEveryRoute)
{
    const QString wrongToken = QString("client=%1&token=%2").arg(creds.client).arg(QString(32, u'0'));
    // Each case is the server's actual reply next to the one expected. Traced: client=1.0 in the
    // query is refused while reqId 5.0 in JSON counts as the integer 5 and 5.5 does not; a client
    // given as a string is refused; since=x falls back to 0 while since=12 is echoed; with
    // Content-Length 4 only the four bytes {"cl are read, which is not valid JSON; positions must
    // be an array of objects.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {get("/events?client=99&token=" + creds.token), kBadToken},
        {get("/events?client=1.0&token=" + creds.token), kBadToken},
        {get("/events?" + wrongToken), kBadToken},
        {get("/events?client=" + QString::number(creds.client)), kBadToken},
        {get("/pending?" + wrongToken), kBadToken},
        {get("/pending?" + cq()), BridgeServer::json(QJsonObject{{"seq", 0}, {"requests", QJsonArray()}}, std::nullopt)},
        {get("/pending?" + cq() + "&since=12"), BridgeServer::json(QJsonObject{{"seq", 12}, {"requests", QJsonArray()}}, std::nullopt)},
        {get("/pending?" + cq() + "&since=x"), BridgeServer::json(QJsonObject{{"seq", 0}, {"requests", QJsonArray()}}, std::nullopt)},
        {post("/answer", "not json"), kBadToken},
        {post("/answer", "[1]"), kBadToken},
        {post("/answer", bodyCreds()), kBadToken},  // no reqId
        {post("/answer", bodyCreds(R"(,"reqId":"5")")), kBadToken},
        {post("/answer", bodyCreds(R"(,"reqId":5)")), kOk},  // not pending: ignored
        {post("/answer", bodyCreds(R"(,"reqId":5.0)")), kOk},
        {post("/answer", bodyCreds(R"(,"reqId":5.5)")), kBadToken},
        {post("/answer", QString(R"({"client":"%1","token":"%2","reqId":5})").arg(creds.client).arg(creds.token).toUtf8()), kBadToken},
        {post("/answer", QString(R"({"client":%1,"token":"%2","reqId":5})").arg(creds.client).arg(QString(32, u'0')).toUtf8()), kBadToken},
        {exchange(port, "POST /answer HTTP/1.1\r\nContent-Length: 4\r\n\r\n" + bodyCreds(R"(,"reqId":5)") + "junk"), kBadToken},
        {post("/track", bodyCreds()), kBadToken},
        {post("/track", bodyCreds(R"(,"positions":{})")), kBadToken},
        {post("/track", bodyCreds(R"(,"positions":[{"id":1},2])")), kBadToken},
        {post("/track", bodyCreds(R"(,"positions":[{"id":1,"ok":true,"screenX":3,"screenY":4}])")), kOk},
        {post("/voice?" + wrongToken, "RIFF"), kBadToken},
        {post("/voice?" + cq(), "RIFFdata"), BridgeServer::plain(200, "heard 8 bytes", std::nullopt)},
    };
    int i = 0;
    // The index printed with each failure names the case.
    for (const auto& [got, want] : cases)
        EXPECT_EQ(got, want) << "case " << i++;
}

TEST_F(BridgeServerSockets, UnknownMethodsAndPathsGet404)
{
    // Routes match method and path exactly: no case folding and no trailing slash.
    EXPECT_EQ(get("/answer"), kNotFound);
    EXPECT_EQ(post("/ping", ""), kNotFound);
    EXPECT_EQ(get("/PING"), kNotFound);
    EXPECT_EQ(get("/ping/"), kNotFound);
    server->forwardEnabled = false;  // relayed paths are the relay's; switched off they are ours
    EXPECT_EQ(get("/app/"), kNotFound);
    server->forwardEnabled = true;
    EXPECT_EQ(exchange(port, "DELETE /ping HTTP/1.1\r\n\r\n"), kNotFound);
}

TEST_F(BridgeServerSockets, OriginGateAndPreflight)
{
    writeTestFile(QDir::homePath() + "/.quillfen/projects.json", R"({"bindings":{"http://localhost:3000":"/p"}})");
    const QByteArray allowed = "Origin: http://LOCALHOST:3000\r\n";
    // A preflight from an allowed origin gets the preflight reply for that origin whatever the
    // path; a foreign one gets 403.
    EXPECT_EQ(exchange(port, "OPTIONS /anything HTTP/1.1\r\n" + allowed + "\r\n"),
              BridgeServer::preflight(QString("http://LOCALHOST:3000")));
    EXPECT_EQ(exchange(port, "OPTIONS /anything HTTP/1.1\r\nOrigin: http://evil.example\r\n\r\n"),
              BridgeServer::plain(403, "forbidden", std::nullopt));
    // Error answers to an allowed origin still carry that origin's allow header.
    EXPECT_EQ(get("/nope", allowed), BridgeServer::plain(404, "not found", QString("http://LOCALHOST:3000")));
    EXPECT_EQ(get("/events?client=77&token=x", allowed), BridgeServer::plain(403, "bad token", QString("http://LOCALHOST:3000")));
    const QByteArray pinged = get("/ping", allowed);
    EXPECT_TRUE(pinged.contains("\r\nAccess-Control-Allow-Origin: http://LOCALHOST:3000\r\n"));
    EXPECT_EQ(get("/ping", "Origin: null\r\n"), BridgeServer::plain(403, "forbidden", std::nullopt));
    // A name that only begins with the bound origin is refused.
    EXPECT_EQ(get("/ping", "Origin: http://localhost:3000.evil.com\r\n"), BridgeServer::plain(403, "forbidden", std::nullopt));
}

TEST_F(BridgeServerSockets, OnlyOurOwnHostIsServed)
{
    const QByteArray p = QByteArray::number(port);
    for (const QByteArray& host : {"127.0.0.1:" + p, "localhost:" + p, "[::1]:" + p})
        EXPECT_TRUE(get("/ping", "Host: " + host + "\r\n").startsWith("HTTP/1.1 200 OK\r\n")) << host.constData();
    // A rebound name, even one that resolves to us, and a bare address without our port.
    for (const QByteArray& host : {"attacker.example:" + p, QByteArray("127.0.0.1"), "127.0.0.1:" + QByteArray::number(port + 1)})
        EXPECT_EQ(get("/ping", "Host: " + host + "\r\n"), BridgeServer::plain(403, "forbidden", std::nullopt)) << host.constData();
    EXPECT_TRUE(get("/ping").startsWith("HTTP/1.1 200 OK\r\n"));  // tools that send no Host
}

TEST_F(BridgeServerSockets, IncompleteHeaderTimesOut)
{
    RawClient c(port);
    // The head stops before the blank line, so the header time-out drops the connection with no
    // answer.
    c.send("GET /ping HTTP/1.1\r\n");
    bool ended = false;
    EXPECT_EQ(c.readAll(5000, &ended), QByteArray());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sink.contains("tavu-bridge: header timeout 10s, dropping connection"));
}

TEST_F(BridgeServerSockets, CompleteHeaderStopsTheTimer)
{
    RawClient c(port);
    // This head is complete and declares 200 body bytes, of which only the first is sent.
    c.send("POST /answer HTTP/1.1\r\nContent-Length: 200\r\n\r\n{");
    // A connection opened after it, with its header unfinished, is dropped by its time-out: by then the first
    // one's would have fired too.
    RawClient later(port);
    later.send("POST /answer HTTP/1.1\r\n");
    bool ended = false;
    EXPECT_EQ(later.readAll(5000, &ended), QByteArray());
    ASSERT_TRUE(ended);
    // mid(1) leaves out the brace already sent and spaces pad the rest to 199, so the body reaches
    // its declared 200 bytes as valid JSON; reqId 9 is not pending and gets ok.
    c.send(bodyCreds(R"(,"reqId":9)").mid(1).leftJustified(199, ' '));
    EXPECT_EQ(c.readAll(), kOk);
    // Only the later connection was timed out; c's complete head kept it from its own.
    EXPECT_EQ(sink.all().count("tavu-bridge: header timeout 10s, dropping connection"), 1);
}

TEST_F(BridgeServerSockets, OversizeRequestsAreDroppedWithoutAnswer)
{
    {
        RawClient c(port);
        // 5000 bytes without a header end pass the head limit, so the connection closes without
        // answer.
        c.send(QByteArray(5000, 'a'));  // no header end, over the limit
        bool ended = false;
        EXPECT_EQ(c.readAll(3000, &ended), QByteArray());
        EXPECT_TRUE(ended);
    }
    {
        RawClient c(port);
        // The declared length is over the limit, so the connection is dropped instead of the body
        // being read.
        c.send("POST /answer HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, ' '));
        bool ended = false;
        EXPECT_EQ(c.readAll(3000, &ended), QByteArray());
        EXPECT_TRUE(ended);
    }
    {
        // Malformed request line: waits silently until the peer gives up.
        RawClient c(port);
        c.send("GARBAGE\r\n\r\n");
        c.shutdownWrite();
        bool ended = false;
        EXPECT_EQ(c.readAll(3000, &ended), QByteArray());
        EXPECT_TRUE(ended);
    }
    // None of the three closes came from the header time-out.
    EXPECT_FALSE(sink.contains("tavu-bridge: header timeout 10s, dropping connection"));
}

TEST_F(BridgeServerSockets, HalfClosedClientStillGetsItsAnswer)
{
    RawClient c(port);
    c.send("GET /ping HTTP/1.1\r\n\r\n");
    // Shutting the write side after a full request still lets the answer come back; this is the
    // second ping, so client 2.
    c.shutdownWrite();
    const QByteArray answer = c.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(jsonBodyOf(answer).value("client").toInt(), 2);
}

TEST(BridgeServerLinger, AnswerArrivesWholeWhenTheClientKeepsSending)
{
    // The answer is still on its way when more request bytes arrive; a plain close would answer those with a
    // reset and throw away what the client has not received yet.
    LogSink sink;
    BridgeServer server(testOptions(&sink));
    // A two-million-character answer is far larger than the socket buffers, so it is still being
    // written when the extra bytes arrive.
    const QString big(2 * 1024 * 1024, u't');
    server.transcriber = [&](const QByteArray&) { return big; };
    server.start();
    const Credentials creds = ping(server.port());
    RawClient c(server.port(), 8192);
    c.send(QString("POST /voice?client=%1&token=%2 HTTP/1.1\r\nContent-Length: 4\r\n\r\nRIFF")
               .arg(creds.client).arg(creds.token).toUtf8());
    // The answer has begun to arrive ...
    ASSERT_TRUE(c.waitFor("HTTP/1.1 200", 10000));
    c.send(QByteArray(64 * 1024, 'x'));
    // ... and the server has taken in every extra byte before the client reads on.
    ASSERT_TRUE(eventually([&] { return c.unacknowledged() == 0; }));
    // What arrived before the extra bytes plus the rest equals the full answer byte for byte.
    EXPECT_EQ(c.received + c.readAll(10000), BridgeServer::plain(200, big, std::nullopt));
}

TEST_F(BridgeServerSockets, EventStreamFramingAndBroadcasts)
{
    RawClient c(port);
    c.send(("GET /events?" + cq() + " HTTP/1.1\r\n\r\n").toUtf8());
    ASSERT_TRUE(c.waitFor("retry: 3000\n\n"));
    EXPECT_EQ(c.received, BridgeServer::eventStreamHead(std::nullopt) + "retry: 3000\n\n");
    ASSERT_TRUE(eventually([&] { return server->sseClientCount() == 1; }));
    c.received.clear();

    // broadcastRaw sends its frame unchanged; each setWatch call becomes a track event, an empty
    // list giving empty pins and an entry giving its fields with keys sorted.
    server->broadcastRaw("data: {\"id\":1}\n\n");
    server->setWatch({});
    server->setWatch({WatchEntry{7, "k7", 1.5, -2}});
    const QByteArray want = "data: {\"id\":1}\n\nevent: track\ndata: {\"pins\":[]}\n\n"
                            "event: track\ndata: {\"pins\":[{\"dx\":1.5,\"dy\":-2,\"id\":7,\"key\":\"k7\"}]}\n\n";
    ASSERT_TRUE(c.waitFor(want));
    EXPECT_EQ(c.received, want);

    c.close();
    EXPECT_TRUE(eventually([&] { return server->sseClientCount() == 0; }));
}

TEST_F(BridgeServerSockets, StreamGoneBeforeRegistrationIsNotKept)
{
    // Twenty streams closed right after their request: any that registers after its peer left must
    // not stay counted.
    for (int i = 0; i < 20; ++i) {
        RawClient c(port);
        c.send(("GET /events?" + cq() + " HTTP/1.1\r\n\r\n").toUtf8());
        c.close();
    }
    // Wait for a live stream to register after all of them, then only it may be listed.
    RawClient live(port);
    live.send(("GET /events?" + cq() + " HTTP/1.1\r\n\r\n").toUtf8());
    ASSERT_TRUE(live.waitFor("retry: 3000\n\n"));
    EXPECT_TRUE(eventually([&] { return server->sseClientCount() == 1; }));
    // One more request through the server's one thread, after everything the closed streams sent.
    EXPECT_NE(ping(port).client, 0);
    EXPECT_EQ(server->sseClientCount(), 1);
}

TEST_F(BridgeServerSockets, StreamThatStopsReadingIsDropped)
{
    RawClient slow(port);
    const int small = 4096;
    ::setsockopt(slow.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    slow.send(("GET /events?" + cq() + " HTTP/1.1\r\n\r\n").toUtf8());
    RawClient good(port);
    good.send(("GET /events?" + cq() + " HTTP/1.1\r\n\r\n").toUtf8());
    ASSERT_TRUE(eventually([&] { return server->sseClientCount() == 2; }));
    const QByteArray frame = "data: " + QByteArray(16 * 1024, 'z') + "\n\n";
    // Far more than the socket buffers and the 64 KiB backlog allowed in this test.
    for (int i = 0; i < 400 && server->sseClientCount() == 2; ++i) {
        server->broadcastRaw(frame);
        // good reads what has arrived and clears it, so only slow falls behind; the loop ends as
        // soon as one stream is dropped.
        good.waitFor("never", 2);
        good.received.clear();
    }
    EXPECT_TRUE(eventually([&] { return server->sseClientCount() == 1; }));
}

TEST(BridgeServerIdle, ResolveWithoutServerCompletesAtOnce)
{
    // Never started: resolve calls back before returning, with nullopt.
    BridgeServer server;
    bool called = false;
    std::optional<QJsonObject> got = QJsonObject{{"x", 1}};
    server.resolve(10, 10, 2, 5, 5, std::nullopt, 0, 0, [&](std::optional<QJsonObject> info) {
        called = true;
        got = info;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(got);
}

TEST(BridgeServerIdle, PortInUseDisablesTheServer)
{
    LogSink sink;
    BridgeServer first(testOptions(&sink));
    first.start();
    const quint16 taken = first.port();
    BridgeServer::Options o = testOptions(&sink);
    // fixedPort asks for the first server's port, so the second cannot bind it.
    o.fixedPort = taken;
    BridgeServer second(o);
    second.start();
    EXPECT_FALSE(second.isRunning());
    EXPECT_TRUE(sink.contains(QString("tavu-bridge: port %1 unavailable, bridge disabled").arg(taken)));
    // The first server's listening line sits in the same sink.
    EXPECT_TRUE(sink.contains(QString("tavu-bridge: listening 127.0.0.1:%1").arg(taken)));
}

TEST(BridgeServerIdle, ListenerIsNotInheritedByChildPrograms)
{
    LogSink sink;
    BridgeServer server(testOptions(&sink));
    server.start();
    // An open event stream: its accepted end is a socket of this process too.
    const Credentials creds = ping(server.port());
    RawClient held(server.port());
    held.send(QString("GET /events?client=%1&token=%2 HTTP/1.1\r\n\r\n").arg(creds.client).arg(creds.token).toUtf8());
    ASSERT_TRUE(eventually([&] { return server.sseClientCount() == 1; }));
    // Any socket of ours open in this process must carry close-on-exec.
    const QDir fds("/proc/self/fd");
    int checked = 0;
    for (const QString& name : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        char target[256] = {};
        // readlink does not terminate its output, so one byte of the zeroed buffer is kept back;
        // entries that are not sockets are skipped.
        if (::readlink(("/proc/self/fd/" + name).toLocal8Bit().constData(), target, sizeof target - 1) <= 0
            || std::strncmp(target, "socket:", 7) != 0)
            continue;
        const QByteArray info = readTestFile("/proc/self/fdinfo/" + name);
        const QRegularExpressionMatch m = QRegularExpression("flags:\\s*(\\d+)").match(QString::fromLatin1(info));
        ASSERT_TRUE(m.hasMatch());
        // fdinfo prints the flags in octal, hence base 8.
        EXPECT_TRUE(m.captured(1).toInt(nullptr, 8) & 02000000) << name.toStdString();
        ++checked;
    }
    // At least one socket was found, so the loop did not pass without checking anything.
    EXPECT_GE(checked, 1);
}
} // namespace
