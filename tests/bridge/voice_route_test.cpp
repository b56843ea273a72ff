// POST /voice runs beside the other routes, never in their way, and only a few at a time.
#include "BridgeTestServer.h"
#include <QElapsedTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// A transcriber that holds every call until released, counting the calls that have begun.
struct HeldTranscriber {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int begun = 0;

    // Counts and announces its start under the lock, then waits until release. The predicate
    // covers spurious wakeups, and once released, every call, including later ones, returns at
    // once.
    QString operator()(const QByteArray& body)
    {
        std::unique_lock<std::mutex> guard(mutex);
        ++begun;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
        return QStringLiteral("heard: ") + QString::fromUtf8(body);
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }
    int started()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return begun;
    }
};

// Builds an authenticated POST /voice request whose Content-Length is the body's size.
QByteArray voiceRequest(const Credentials& creds, const QByteArray& body)
{
    return QString("POST /voice?client=%1&token=%2 HTTP/1.1\r\nContent-Length: %3\r\n\r\n")
               .arg(creds.client)
               .arg(creds.token)
               .arg(body.size())
               .toUtf8()
        + body;
}
} // namespace

TEST(VoiceRoute, OtherRoutesAnswerWhileTranscriptionsRunAndAThirdIsTurnedAway)
{
    LogSink sink;
    auto held = std::make_shared<HeldTranscriber>();
    BridgeServer server(testOptions(&sink));
    // The lambda shares ownership of the held transcriber, so it stays alive as long as the server
    // keeps the function.
    server.transcriber = [held](const QByteArray& body) { return (*held)(body); };
    server.start();
    ASSERT_TRUE(server.isRunning());
    const Credentials creds = ping(server.port());

    RawClient first(server.port()), second(server.port());
    ASSERT_TRUE(first.send(voiceRequest(creds, "RIFF-one")));
    ASSERT_TRUE(second.send(voiceRequest(creds, "RIFF-two")));
    // Waits until both requests are inside the transcriber, so both workers are occupied.
    ASSERT_TRUE(eventually([&] { return held->started() == 2; }));

    // Both workers are busy: the bridge itself is not.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(jsonBodyOf(exchange(server.port(), "GET /ping HTTP/1.1\r\n\r\n", 2000)).contains("token"));
    EXPECT_LT(clock.elapsed(), 2000);
    // A third voice request is refused with 503 at once, and started() staying at 2 shows it never
    // reached the transcriber.
    EXPECT_EQ(exchange(server.port(), voiceRequest(creds, "RIFF-three"), 2000),
              BridgeServer::plain(503, "service unavailable", std::nullopt));
    EXPECT_EQ(held->started(), 2);

    // Releasing lets both held calls return, so each waiting connection then receives its own
    // transcript.
    held->release();
    EXPECT_EQ(first.readAll(5000), BridgeServer::plain(200, "heard: RIFF-one", std::nullopt));
    EXPECT_EQ(second.readAll(5000), BridgeServer::plain(200, "heard: RIFF-two", std::nullopt));
    // A worker is free again.
    EXPECT_EQ(exchange(server.port(), voiceRequest(creds, "RIFF-four")),
              BridgeServer::plain(200, "heard: RIFF-four", std::nullopt));
}
