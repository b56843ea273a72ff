/*
 * Exercises the server paths that need the Qt main loop: heartbeats on event streams, resolve
 * requests collected from /answer posts and finished by drain, /track deliveries handed to the
 * main thread, and queued callbacks that must not outlive the server. The fixture starts a server,
 * pings it once for a client id and token, and opens event streams on demand. resolve's callback
 * is checked only after drain, which runs the main loop while a resolve or the work its completion
 * queued is still outstanding.
 */
#include "BridgeTestServer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>
#include <atomic>

namespace {
// Runs the main loop while waiting for `needle` on the client.
bool waitWithLoop(RawClient& c, const QByteArray& needle, int ms = 5000)
{
    // Alternates up to 5 ms of main-loop events with a 5 ms wait on the socket, so work posted to
    // the main loop runs between checks; false once ms have passed without the needle.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (c.waitFor(needle, 5))
            return true;
    }
    return false;
}

class BridgeServerLoop : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<BridgeServer>(testOptions(&sink));
        server->start();
        ASSERT_TRUE(server->isRunning());
        port = server->port();
        creds = ping(port);
    }
    std::unique_ptr<RawClient> openStream()
    {
        auto c = std::make_unique<RawClient>(port);
        c->send(QString("GET /events?client=%1&token=%2 HTTP/1.1\r\n\r\n").arg(creds.client).arg(creds.token).toUtf8());
        // The retry line is the first frame of a stream, so it marks the end of the handshake.
        EXPECT_TRUE(c->waitFor("retry: 3000\n\n"));
        const qsizetype before = server->sseClientCount();
        EXPECT_TRUE(eventually([&] { return server->sseClientCount() >= 1 && server->sseClientCount() >= before; }));
        // Cleared so each test sees only frames sent after the stream opened.
        c->received.clear();
        return c;
    }
    // Merges the fixture's credentials and reqId into the given fields and posts them as compact
    // JSON, with Content-Length taken from the encoded bytes.
    QByteArray answer(int reqId, const QJsonObject& fields)
    {
        QJsonObject body = fields;
        body["client"] = creds.client;
        body["token"] = creds.token;
        body["reqId"] = reqId;
        const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return exchange(port, "POST /answer HTTP/1.1\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes);
    }

    LogSink sink;
    std::unique_ptr<BridgeServer> server;
    quint16 port = 0;
    Credentials creds;
};

TEST_F(BridgeServerLoop, HeartbeatReachesEveryStream)
{
    auto a = openStream();
    auto b = openStream();
    ASSERT_TRUE(eventually([&] { return server->sseClientCount() == 2; }));
    EXPECT_TRUE(waitWithLoop(*a, ": hb\n\n"));
    EXPECT_TRUE(waitWithLoop(*b, ": hb\n\n"));
    // Starting with the heartbeat shows it is the first thing sent on a fresh stream after the
    // retry line.
    EXPECT_TRUE(a->received.startsWith(": hb\n\n"));
}

TEST_F(BridgeServerLoop, ResolveCollectsAnswersAndPicksTheVisibleOne)
{
    auto stream = openStream();
    std::atomic<bool> done{false};
    std::optional<QJsonObject> got;
    bool backfilled = false;
    // The callback queues a task on the main loop, so backfilled being true later shows drain also
    // ran work the completion left behind.
    server->resolve(40, 60, 2.0, 1020, 30, QList<int>{0, 0, 800, 600}, 1000, 0, [&](std::optional<QJsonObject> info) {
        got = info;
        done = true;
        QMetaObject::invokeMethod(qApp, [&] { backfilled = true; }, Qt::QueuedConnection);
    });
    ASSERT_TRUE(stream->waitFor("\n\n"));
    // The first resolve gets id 1; the frame carries the five request numbers with keys in sorted
    // order.
    EXPECT_EQ(stream->received, QByteArray(R"(data: {"gx":1020,"gy":30,"id":1,"scale":2,"x_px":40,"y_px":60})" "\n\n"));

    const QByteArray pending = exchange(port, QString("GET /pending?client=%1&token=%2&since=0 HTTP/1.1\r\n\r\n")
                                                  .arg(creds.client).arg(creds.token).toUtf8());
    EXPECT_EQ(jsonBodyOf(pending),
              (QJsonObject{{"seq", 1}, {"requests", QJsonArray{QJsonObject{{"id", 1}, {"x_px", 40}, {"y_px", 60},
                                                                         {"scale", 2}, {"gx", 1020}, {"gy", 30}}}}}));
    const QJsonObject win{{"hit", true}, {"winScreenX", 1000}, {"winScreenY", 0}, {"outerW", 800}, {"outerH", 600}};
    QJsonObject hidden = win;
    hidden["visibility"] = "hidden";
    hidden["key"] = "hidden-tab";
    QJsonObject shown = win;
    shown["visibility"] = "visible";
    shown["key"] = "shown-tab";
    shown["url"] = "http://localhost:3000/";
    EXPECT_TRUE(answer(1, hidden).endsWith(R"({"ok":1})"));
    EXPECT_TRUE(answer(1, shown).endsWith(R"({"ok":1})"));
    // An answer for an id that is not pending still gets ok but counts for nothing, as the log
    // line below shows only two answers for request 1.
    EXPECT_TRUE(answer(2, shown).endsWith(R"({"ok":1})"));  // not pending

    server->drain(5.0);
    EXPECT_TRUE(done);
    EXPECT_TRUE(backfilled);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("key"), QJsonValue("shown-tab"));
    EXPECT_EQ(got->value("url"), QJsonValue("http://localhost:3000/"));
    // value() on a missing key would not be null, so the picked result carries an explicit null
    // title when the answer had none.
    EXPECT_TRUE(got->value("title").isNull());
    EXPECT_TRUE(sink.contains("tavu-bridge: req 1 answers=2 hit=2"));
    EXPECT_TRUE(sink.contains("tavu-bridge pick: dropped 1 hidden answer(s) by visibility, 1 left"));

    // Answers after the collection are ignored; the request is gone from /pending.
    EXPECT_TRUE(answer(1, shown).endsWith(R"({"ok":1})"));
    const QByteArray after = exchange(port, QString("GET /pending?client=%1&token=%2 HTTP/1.1\r\n\r\n")
                                                .arg(creds.client).arg(creds.token).toUtf8());
    // Once collected the request is gone: the list is empty and, without since, seq is 0.
    EXPECT_EQ(jsonBodyOf(after), (QJsonObject{{"seq", 0}, {"requests", QJsonArray()}}));
}

TEST_F(BridgeServerLoop, NoExtensionMeansNoResult)
{
    // Starts non-empty so that the check below proves the callback really set nullopt.
    std::optional<QJsonObject> got = QJsonObject();
    bool called = false;
    server->resolve(1, 1, 1.0, 1, 1, std::nullopt, 0, 0, [&](std::optional<QJsonObject> info) {
        got = info;
        QMetaObject::invokeMethod(qApp, [&] { called = true; }, Qt::QueuedConnection);
    });
    server->drain(5.0);
    EXPECT_TRUE(called);
    EXPECT_FALSE(got);
    EXPECT_TRUE(sink.contains("tavu-bridge: req 1 answers=0 hit=0"));
}

TEST_F(BridgeServerLoop, DrainWaitsForASlowCompletionsBackfill)
{
    // The completion takes a while before it queues its work on the main loop; drain must not return first.
    bool backfilled = false;
    // The sleep runs inside the completion before it queues its work, so a drain that stopped at
    // the callback would return with backfilled still false.
    server->resolve(1, 1, 1.0, 1, 1, std::nullopt, 0, 0, [&](std::optional<QJsonObject>) {
        QThread::msleep(400);
        QMetaObject::invokeMethod(qApp, [&] { backfilled = true; }, Qt::QueuedConnection);
    });
    server->drain(5.0);
    EXPECT_TRUE(backfilled);
}

TEST_F(BridgeServerLoop, DrainWithNothingPendingOrNoTime)
{
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    // With zero or negative time drain returns without running the main loop, so the queued lambda
    // still waits.
    server->drain(0);
    EXPECT_FALSE(ran);  // no main loop at all
    server->drain(-1);
    EXPECT_FALSE(ran);
    QObject scope;
    bool timerFired = false;
    QTimer::singleShot(30, &scope, [&] { timerFired = true; });
    server->drain(2.0);
    EXPECT_TRUE(ran);  // queued work ran
    EXPECT_FALSE(timerFired);  // but drain did not stay in the main loop with nothing pending
}

TEST_F(BridgeServerLoop, NonFiniteScaleIsRefusedAtOnce)
{
    auto stream = openStream();
    bool called = false;
    // A NaN scale makes resolve call back with nullopt before it returns, and no data frame is
    // sent.
    server->resolve(1, 1, std::numeric_limits<double>::quiet_NaN(), 1, 1, std::nullopt, 0, 0,
                    [&](std::optional<QJsonObject> info) { called = !info; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(stream->waitFor("data:", 200));
}

TEST_F(BridgeServerLoop, TrackAnswersFirstThenDeliversOnTheMainThread)
{
    QList<TrackPosition> seen;
    bool onMain = false;
    server->onTrack = [&](const QList<TrackPosition>& list) {
        seen = list;
        onMain = QThread::currentThread() == qApp->thread();
    };
    const QByteArray body = QString(R"({"client":%1,"token":"%2","positions":[{"id":3,"ok":true,"screenX":10.5,"screenY":20,"pageX":7}]})")
                                .arg(creds.client).arg(creds.token).toUtf8();
    const QByteArray reply = exchange(port, "POST /track HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(reply.endsWith(R"({"ok":1})"));
    // The HTTP reply comes first; the positions reach onTrack only once the main loop processes
    // the queued delivery.
    EXPECT_TRUE(seen.isEmpty());  // answered before the main loop ran
    QElapsedTimer clock;
    clock.start();
    while (seen.isEmpty() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(seen[0], (QJsonObject{{"id", 3}, {"ok", true}, {"screenX", 10.5}, {"screenY", 20}, {"pageX", 7}}));

    // Without a callback the positions are dropped.
    server->onTrack = nullptr;
    EXPECT_TRUE(exchange(port, "POST /track HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body)
                    .endsWith(R"({"ok":1})"));
    // The delivery queued with no callback set must run without effect.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST_F(BridgeServerLoop, PendingCallbacksOutliveNoServer)
{
    // A /track delivery still queued when the server goes away must not call into it.
    bool called = false;
    server->onTrack = [&](const QList<TrackPosition>&) { called = true; };
    const QByteArray body = QString(R"({"client":%1,"token":"%2","positions":[]})").arg(creds.client).arg(creds.token).toUtf8();
    exchange(port, "POST /track HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // The server is destroyed while the /track delivery is still queued; the event pass below runs
    // it, and it must not reach onTrack.
    server.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(called);
}
} // namespace
