/*
 * Relays one buffered request to a loopback port and hands the upstream's reply to the client as a
 * single answer. start() arms the deadline and opens the socket, connected() writes the request,
 * and pumpUpstream() reads until end of stream, failure or the size limit. Every path, the timer's
 * included, ends in finishRelay(), which done_ lets run once; handlers still queued after that
 * return at once.
 */
#include "bridge/RelayConnection.h"
#include "bridge/BridgeConnection.h"
#include "bridge/BridgeServer.h"
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
// Reads happen in the handler right after the socket turned readable, one relay at a time on the bridge
// thread, so one buffer serves them all.
char gUpstreamBuffer[65536];
}

RelayConnection::RelayConnection(asio::io_context& io, std::shared_ptr<BridgeConnection> client, QByteArray request,
                                 Limits limits, std::function<void()> onFinished,
                                 std::function<void(const QString&)> log)
    : client_(std::move(client))
    , request_(std::move(request))
    , limits_(limits)
    , onFinished_(std::move(onFinished))
    , log_(std::move(log))
    , upstream_(io)
    , timeout_(io)
{
}

void RelayConnection::start()
{
    auto self = shared_from_this();
    timeout_.expires_after(limits_.timeout);
    // Cancelled, with ec set, when finishRelay() runs; the done_ check covers a handler that was
    // already queued by then.
    timeout_.async_wait([self](const asio::error_code& ec) {
        if (ec || self->done_)
            return;
        self->log_(QStringLiteral("tavu-bridge: forward timeout to 127.0.0.1:%1").arg(self->limits_.port));
        self->finishRelay(BridgeServer::forwardStatus(504, QStringLiteral("gateway timeout")));
    });

    // Close-on-exec, so that a child program started meanwhile (transcription) does not keep it open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    asio::error_code ec;
    if (fd < 0)
        ec = asio::error_code(errno, asio::error::get_system_category());
    else
        upstream_.assign(asio::ip::tcp::v4(), fd, ec);
    // A descriptor that assign() refused is not owned by upstream_, so it is closed here; the
    // failure then takes connected()'s 502 path.
    if (ec) {
        if (fd >= 0)
            ::close(fd);
        connected(ec);
        return;
    }
    const asio::ip::tcp::endpoint target(asio::ip::address_v4::loopback(), limits_.port);
    upstream_.async_connect(target, [self](const asio::error_code& e) { self->connected(e); });
}

void RelayConnection::connected(const asio::error_code& ec)
{
    if (done_)
        return;
    if (ec) {
        log_(QStringLiteral("tavu-bridge: forward upstream failed: ") + QString::fromStdString(ec.message()));
        finishRelay(BridgeServer::forwardStatus(502, QStringLiteral("bad gateway")));
        return;
    }
    auto self = shared_from_this();
    // The write's own error is ignored and reading starts either way. request_ must stay untouched
    // until this completes, since the buffer points into it.
    asio::async_write(upstream_, asio::buffer(request_.constData(), static_cast<size_t>(request_.size())),
                      [self](const asio::error_code&, size_t) {
                          if (self->done_)
                              return;
                          self->request_.clear();
                          self->pumpUpstream();
                      });
}

void RelayConnection::pumpUpstream()
{
    auto self = shared_from_this();
    upstream_.async_wait(asio::ip::tcp::socket::wait_read, [self](const asio::error_code& ec) {
        if (self->done_)
            return;
        if (ec) {
            self->finishRelay(self->responseOrBadGateway());
            return;
        }
        asio::error_code rec;
        // A non-blocking read into the shared buffer right after readiness; a spurious wakeup
        // gives would_block and goes back to waiting.
        const size_t n = self->upstream_.read_some(asio::buffer(gUpstreamBuffer, sizeof gUpstreamBuffer), rec);
        if (rec == asio::error::would_block || rec == asio::error::try_again || rec == asio::error::interrupted) {
            self->pumpUpstream();
            return;
        }
        if (n > 0)
            self->response_.append(gUpstreamBuffer, static_cast<qsizetype>(n));
        // Checked after appending, so response_ may pass maxResponse by up to one read (65536
        // bytes). Once over, the whole reply is dropped and the client is closed with no answer.
        if (self->response_.size() > self->limits_.maxResponse) {
            self->log_(QStringLiteral("tavu-bridge: forward response over %1 bytes, dropping").arg(self->limits_.maxResponse));
            self->finishRelay(std::nullopt);
            return;
        }
        // End of stream arrives as n == 0 with an error code set, so it falls through to the final
        // answer.
        if (!rec && n > 0) {
            self->pumpUpstream();
            return;
        }
        // The upstream ended its stream or failed: what it sent is the answer.
        self->finishRelay(self->responseOrBadGateway());
    });
}

QByteArray RelayConnection::responseOrBadGateway() const
{
    // A partial reply is passed on as it is; only an empty one becomes 502.
    return response_.isEmpty() ? BridgeServer::forwardStatus(502, QStringLiteral("bad gateway")) : response_;
}

void RelayConnection::finishRelay(std::optional<QByteArray> answer)
{
    if (done_)
        return;
    // Set first, so a nested call from onFinished_ or a late handler returns at once. The callback
    // is moved out and nulled before it runs for the same reason.
    done_ = true;
    if (auto finished = std::move(onFinished_)) {
        onFinished_ = nullptr;
        finished();
    }
    timeout_.cancel();
    asio::error_code ignored;
    // Closing cancels any pending wait on upstream_; its handler then sees done_.
    upstream_.close(ignored);
    response_.clear();
    if (answer)
        client_->sendAndClose(*answer, limits_.linger, false);
    else
        client_->close();
}
