// The server object: start-up, the listener, the receive loop of each connection and the event-stream list.
#include "bridge/BridgeServer.h"
#include "bridge/BridgeConnection.h"
#include "bridge/BridgeNet.h"
#include "bridge/BridgeSupport.h"
#include "bridge/ConnectionTable.h"
#include "bridge/DelayedRunner.h"
#include "bridge/VoiceJobs.h"
#include "core/Log.h"
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr quint16 kDefaultPort = 8763;
// At most this many accept4 calls run per readable wake-up. The listener is then waited on again
// through the io loop, so other queued handlers get a turn between batches.
constexpr int kAcceptBatch = 64;
// A burst that held at least this much is followed by giving the freed memory back to the system.
constexpr qsizetype kTrimAfterPeak = 1048576;

// A listening socket on 127.0.0.1, created close-on-exec so that child programs never inherit it.
int openListener(quint16 port, quint16* bound)
{
    // The socket is non-blocking because the accept batch relies on EAGAIN to learn that the queue
    // is empty.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return -1;
    }
    // getsockname reports the port actually bound. That differs from `port` when it is 0, which
    // asks the system for a free port. If the call fails, `bound` keeps the caller's value.
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        *bound = ntohs(addr.sin_port);
    return fd;
}
} // namespace

BridgeServer& BridgeServer::shared()
{
    static BridgeServer* instance = new BridgeServer();  // lives for the whole process
    return *instance;
}

BridgeServer::BridgeServer()
    : BridgeServer(Options{})
{
}

// The transcriber defaults to the static transcribe. The voice jobs are created with the
// transcription limit, and start() later fixes the connection cap.
BridgeServer::BridgeServer(Options options)
    : transcriber(&BridgeServer::transcribe), options_(std::move(options)), alive_(std::make_shared<int>(0)),
      connections_(std::make_unique<ConnectionTable>()), voice_(std::make_unique<VoiceJobs>(options_.maxTranscriptions))
{
}

BridgeServer::~BridgeServer()
{
    // Teardown runs in a fixed order. The heartbeat stops first, so it cannot post more sends. The
    // work guard is dropped and the io loop stopped and joined, so no handler runs during the rest
    // of teardown.
    hbTimer.reset();
    if (net_) {
        net_->work.reset();
        net_->io.stop();
        if (net_->thread.joinable())
            net_->thread.join();
    }
    voice_.reset();  // waits for transcriptions still running; their answers are never sent
    alive_.reset();
    collector_.reset();  // runs collections still waiting, so each completion runs once
    // The event-stream list holds connections built on net_->io, so it is cleared before net_ is
    // released.
    sseClients.clear();
    net_.reset();
}

void BridgeServer::log(const QString& line) const
{
    // Only a custom log receives the line passed through logSafe; the default path hands it to
    // quillfenLog unchanged.
    if (options_.log)
        options_.log(logSafe(line));
    else
        quillfenLog(line);
}

quint16 BridgeServer::port()
{
    // Whichever of port() and start() runs first fixes the port for the rest of the run, and
    // fixedPort always wins over arguments. Once port() has run, the `args` given to start() no
    // longer change anything.
    std::call_once(portOnce_, [this] {
        if (options_.fixedPort)
            port_ = *options_.fixedPort;
        else
            port_ = bridgePortFrom(QCoreApplication::arguments(), QStringLiteral("--port"), "QUILLFEN_APP_PORT",
                                   kDefaultPort);
    });
    return port_;
}

bool BridgeServer::isRunning()
{
    std::lock_guard<std::mutex> guard(lock);
    return running;
}

void BridgeServer::start(std::optional<QStringList> args)
{
    std::lock_guard<std::mutex> guard(lock);
    // A second start() is a no-op while the server is running.
    if (running)
        return;
    if (args && !options_.fixedPort)
        std::call_once(portOnce_, [&] {
            port_ = bridgePortFrom(*args, QStringLiteral("--port"), "QUILLFEN_APP_PORT", kDefaultPort);
        });
    const quint16 wanted = port();
    // Held connections must meet the connection cap, not the open-file limit: the cap stays below the limit,
    // with room for the program's own files, relays and child programs.
    bridgeRaiseOpenFileLimit();
    // The cap is the smaller of maxConnections and the open-file limit minus 256, but never below
    // 16. Example: a limit of 1024 gives min(4096, 768) = 768, and a limit of 200 gives 16.
    connectionCap_ = std::min<qsizetype>(options_.maxConnections, std::max<qint64>(16, bridgeOpenFileLimit() - 256));
    const auto token = bridgeMakeSessionToken();
    // Without a token the server does not start: running stays false and no listener is opened.
    if (!token) {
        log(QStringLiteral("tavu-bridge: no random source for the session token, bridge disabled"));
        return;
    }
    quint16 bound = wanted;
    const int fd = openListener(wanted, &bound);
    if (fd < 0) {
        log(QStringLiteral("tavu-bridge: port %1 unavailable, bridge disabled").arg(wanted));
        return;
    }
    // The token and the bound port are stored only after the listener exists, so a failed start
    // leaves both untouched.
    sessionToken = *token;
    port_ = bound;

    auto net = std::make_unique<BridgeNet>();
    asio::error_code ec;
    // The acceptor takes over the descriptor. When the assign fails, the descriptor is closed
    // here, since nothing else owns it.
    net->acceptor.assign(asio::ip::tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        log(QStringLiteral("tavu-bridge: port %1 unavailable, bridge disabled").arg(wanted));
        return;
    }
    // The work guard keeps io.run() from returning while nothing is pending. The destructor resets
    // it before stopping the loop.
    net->work.emplace(asio::make_work_guard(net->io));
    net_ = std::move(net);
    collector_ = std::make_unique<DelayedRunner>();
    running = true;
    // The first accept wait is queued before the thread starts, so it is waiting when io.run()
    // begins.
    acceptLoop();
    net_->thread = std::thread([io = &net_->io] {
        ::pthread_setname_np(::pthread_self(), "tavu-bridge");
        io->run();
    });

    hbTimer = std::make_unique<QTimer>();
    hbTimer->setInterval(static_cast<int>(options_.heartbeatInterval.count()));
    // The heartbeat is an event-stream comment line, which clients ignore. The timer lives on the
    // thread that called start(), and each tick only posts the send to the bridge thread.
    QObject::connect(hbTimer.get(), &QTimer::timeout, [this] { broadcastRaw(QByteArrayLiteral(": hb\n\n")); });
    hbTimer->start();

    log(QStringLiteral("tavu-bridge: listening 127.0.0.1:%1").arg(port_.load()));
}

void BridgeServer::acceptLoop()
{
    net_->acceptor.async_wait(asio::ip::tcp::acceptor::wait_read, [this](const asio::error_code& ec) {
        // An aborted wait means the acceptor was cancelled or closed, so accepting stops without a
        // log line.
        if (ec == asio::error::operation_aborted)
            return;
        if (ec) {
            log(QStringLiteral("tavu-bridge listener failed: ") + QString::fromStdString(ec.message()));
            return;
        }
        for (int i = 0; i < kAcceptBatch; ++i) {
            const int fd = ::accept4(net_->acceptor.native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                accept(std::make_shared<BridgeConnection>(net_->io, fd));
                continue;
            }
            // These errors concern a single failed connection, not the listener, so the batch
            // moves on to the next one.
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: wait a moment rather than spin on a listener that stays readable.
                net_->acceptRetry.expires_after(std::chrono::milliseconds(100));
                net_->acceptRetry.async_wait([this](const asio::error_code& e) {
                    if (!e)
                        acceptLoop();
                });
                return;
            }
            // Any other error is logged and ends accepting for good, because the wait is not
            // re-armed.
            log(QStringLiteral("tavu-bridge listener failed: ") + QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        acceptLoop();
    });
}

void BridgeServer::accept(ConnectionPtr connection)
{
    if (connection->isClosed())
        return;
    // At the cap, an idle connection is evicted to make room. If the table offers no victim, the
    // newcomer is closed instead.
    if (connections_->size() >= connectionCap_ && !makeRoom()) {
        connection->close();
        return;
    }
    connections_->add(connection);
    std::weak_ptr<BridgeConnection> weak = connection;
    // The callback holds the connection weakly: the connection owns this callback, so a strong
    // capture would keep it alive for ever.
    connection->onClosed = [this, weak] {
        if (auto c = weak.lock()) {
            dropSSE(c);
            connectionClosed(*c);
        }
    };
    connection->timer.expires_after(options_.headerTimeout);
    connection->timer.async_wait([this, weak](const asio::error_code& ec) {
        // A cancelled or re-armed timer reports an error and does nothing. armRequestTimer re-arms
        // this same timer once the header is complete.
        if (ec)
            return;
        auto c = weak.lock();
        if (!c || c->isClosed() || c->headerSeen)
            return;
        log(QStringLiteral("tavu-bridge: header timeout 10s, dropping connection"));
        c->close();
    });
    // The request has usually arrived by the time the connection is accepted: read before waiting.
    onReadable(connection);
}

bool BridgeServer::makeRoom()
{
    const ConnectionPtr victim = connections_->victim();
    if (!victim)
        return false;
    log(QStringLiteral("tavu-bridge: %1 connections open, dropping the oldest idle one").arg(connectionCap_));
    victim->close();
    return true;
}

void BridgeServer::connectionClosed(BridgeConnection& connection)
{
    connections_->remove(connection);
    // The trim is scheduled only when the peak exceeds what is still buffered by at least 1 MiB.
    // Example: a 3 MiB peak with 512 KiB still buffered qualifies. Each qualifying close re-arms
    // the timer, so the trim runs one second after the last one.
    if (connections_->peak() - connections_->buffered() < kTrimAfterPeak)
        return;
    // Large request buffers have gone: a second after the burst ends, hand the memory back rather than keep the
    // peak for the rest of the run.
    net_->trim.expires_after(std::chrono::seconds(1));
    net_->trim.async_wait([this](const asio::error_code& ec) {
        if (ec)
            return;
        ::malloc_trim(0);
        // The peak is reset after trimming, so later closes do not schedule another trim until a
        // new burst builds.
        connections_->resetPeak();
    });
}

void BridgeServer::armRequestTimer(const ConnectionPtr& connection)
{
    // A complete header must be followed by the rest of its request in time; this also ends a connection
    // whose request line was malformed and that would otherwise wait for ever.
    std::weak_ptr<BridgeConnection> weak = connection;
    connection->timer.expires_after(options_.requestTimeout);
    connection->timer.async_wait([this, weak](const asio::error_code& ec) {
        if (ec)
            return;
        auto c = weak.lock();
        // Only a connection still receiving is dropped. One already relaying or answered is left
        // to finish.
        if (!c || c->isClosed() || c->phase != BridgeConnection::Receiving)
            return;
        log(QStringLiteral("tavu-bridge: request timeout %1s, dropping connection")
                .arg(QString::number(options_.requestTimeout.count() / 1000.0)));
        c->close();
    });
}

void BridgeServer::enforceBufferBudget()
{
    // The largest unfinished request is closed first, repeatedly, until the total is back within
    // the budget. The loop also stops when no receiving connection is left to close.
    while (connections_->buffered() > options_.maxBufferedTotal) {
        const ConnectionPtr largest = connections_->largestReceiving();
        if (!largest)
            return;
        largest->close();
    }
}

void BridgeServer::recv(const ConnectionPtr& connection)
{
    // The handler holds the connection strongly, so it stays alive until the wait completes.
    connection->socket.async_wait(asio::ip::tcp::socket::wait_read, [this, connection](const asio::error_code& ec) {
        if (connection->isClosed())
            return;
        if (ec) {
            connection->close();
            return;
        }
        onReadable(connection);
    });
}

void BridgeServer::onReadable(const ConnectionPtr& c)
{
    bool ended = false;
    const bool clean = c->readAvailable(&ended);
    const bool stillOpen = clean && !ended;
    c->peerEnded = ended;
    // The connection's buffer is counted before the budget check. That check may close this very
    // connection, which the next test catches.
    connections_->account(*c);
    enforceBufferBudget();
    if (c->isClosed())
        return;

    if (!c->headerSeen) {
        const qsizetype at = c->buffer.indexOf("\r\n\r\n", c->scanFrom);
        if (at >= 0) {
            c->headerSeen = true;
            c->parse.headerEnd = at;
            armRequestTimer(c);
        } else {
            // The last three bytes are scanned again next time, because the separator may straddle
            // two reads. Example: a 100-byte buffer ending in "\r\n\r" resumes the search at 97.
            c->scanFrom = std::max<qsizetype>(0, c->buffer.size() - 3);
        }
    }

    const ForwardPlan plan = forwardPlan(c);
    if (plan.kind != ForwardPlan::NeedMore && plan.kind != ForwardPlan::Local) {
        // Answered or relayed from here on: no more request bytes are kept or waited for.
        c->phase = plan.kind == ForwardPlan::Forward ? BridgeConnection::Relaying : BridgeConnection::Answered;
        // Cancelling the timer keeps the header and request timeouts from cutting a relay or a
        // reply that is being sent.
        c->timer.cancel();
        connections_->release(*c);
    }
    switch (plan.kind) {
    case ForwardPlan::Forward:
        forward(c, plan.bytes);
        return;
    case ForwardPlan::BadRequest:
        c->sendAndClose(forwardStatus(400, QStringLiteral("bad request")), options_.lingerTime, true);
        return;
    case ForwardPlan::TooLarge:
        c->sendAndClose(forwardStatus(413, QStringLiteral("Payload Too Large")), options_.lingerTime, true);
        return;
    case ForwardPlan::NotImplemented:
        c->sendAndClose(forwardStatus(501, QStringLiteral("not implemented")), options_.lingerTime, true);
        return;
    case ForwardPlan::NeedMore:
        // While more bytes are needed, reading continues if the peer is still open. If the read
        // failed or the peer ended, nothing more can arrive, so the connection is closed.
        if (stillOpen)
            recv(c);
        else
            c->close();
        return;
    case ForwardPlan::Local:
        break;
    }

    if (c->headerSeen) {
        // The header is fixed once complete: parse it once, then only wait for the declared body.
        const bool parsedBefore = c->parse.state != HttpParse::NeedHeader;
        // Parsing reruns only on the first complete header, or once the buffer reaches needBytes.
        // needBytes counts the header plus the declared body.
        if (!parsedBefore || (c->parse.state == HttpParse::NeedBody && c->buffer.size() >= c->parse.needBytes))
            c->parse = parseHttp(c->buffer, c->parse.headerEnd);
        if (c->parse.state == HttpParse::Complete) {
            c->phase = BridgeConnection::Answered;
            c->timer.cancel();
            connections_->release(*c);
            route(c, c->parse.request);
            return;
        }
    }
    // A declared body that can never fit is not waited for.
    const bool fits = c->buffer.size() <= options_.maxLocalRequest
        && !(c->parse.state == HttpParse::NeedBody && c->parse.needBytes > options_.maxLocalRequest);
    // Example: a declared Content-Length of 5 MiB against a 1 MiB limit makes needBytes too large.
    // The connection is closed at once instead of waiting for the body.
    if (stillOpen && fits)
        recv(c);
    else
        c->close();
}

void BridgeServer::broadcastRaw(const QByteArray& bytes)
{
    // The target list is copied under the lock and the sends run outside it. They are posted to
    // the io loop, so they happen on the bridge thread.
    std::vector<ConnectionPtr> targets;
    asio::io_context* io = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!net_ || sseClients.empty())
            return;
        targets = sseClients;
        io = &net_->io;
    }
    const qsizetype limit = options_.maxStreamBacklog;
    // Each client's own sendFrame applies the backlog limit.
    asio::post(*io, [targets = std::move(targets), bytes, limit] {
        for (const ConnectionPtr& c : targets)
            c->sendFrame(bytes, limit);
    });
}

void BridgeServer::dropSSE(const ConnectionPtr& connection)
{
    std::lock_guard<std::mutex> guard(lock);
    // Entries are matched by pointer identity, and every entry for this connection is removed.
    sseClients.erase(std::remove_if(sseClients.begin(), sseClients.end(),
                                    [&](const ConnectionPtr& c) { return c.get() == connection.get(); }),
                     sseClients.end());
}

qsizetype BridgeServer::sseClientCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<qsizetype>(sseClients.size());
}
