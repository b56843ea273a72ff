/*
 * Wraps one accepted TCP socket for the bridge. readAvailable pulls bytes into buffer. The
 * connection then either ends with a single answer through sendAndClose or stays open as an event
 * stream fed by sendFrame and watched by watchForClose. Every asynchronous handler holds a
 * shared_ptr, so the connection lives until its last pending operation finishes, and each handler
 * checks closed_ first so that work pending at a close does nothing. close is the one teardown
 * path: it cancels the timer, closes the socket, drops queued frames and runs onClosed once.
 */
#include "bridge/BridgeConnection.h"
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// All reads on the bridge thread go through this one buffer: a read is a readiness wait followed by a
// non-blocking read, so no connection holds a buffer of its own while idle.
char gReadBuffer[65536];
}

BridgeConnection::BridgeConnection(asio::io_context& io, int fd)
    : socket(io), timer(io)
{
    asio::error_code ec;
    socket.assign(asio::ip::tcp::v4(), fd, ec);
    // When assign fails, the descriptor is closed here and the connection starts closed. close
    // then never runs onClosed, and sendAndClose, sendFrame and watchForClose return at once.
    if (ec) {
        ::close(fd);
        closed_ = true;
        return;
    }
    socket.non_blocking(true, ec);
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
}

void BridgeConnection::close()
{
    if (closed_)
        return;
    closed_ = true;
    asio::error_code ec;
    timer.cancel();
    socket.close(ec);
    queue_.clear();
    queuedBytes_ = 0;
    // The handler is moved out and the member cleared before it runs, and closed_ is already set.
    // A close reached from inside onClosed therefore returns at once, and the handler cannot run
    // twice.
    if (auto handler = std::move(onClosed)) {
        onClosed = nullptr;
        handler();
    }
}

bool BridgeConnection::readAvailable(bool* ended)
{
    *ended = false;
    for (;;) {
        asio::error_code ec;
        // At most one successful read per call; the loop only retries after an interruption. No
        // data yet returns true with ended false, end of stream sets ended and returns true, and
        // any other error sets ended and returns false.
        const size_t n = socket.read_some(asio::buffer(gReadBuffer, sizeof gReadBuffer), ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again)
            return true;
        if (ec == asio::error::interrupted)
            continue;
        if (n > 0)
            buffer.append(gReadBuffer, static_cast<qsizetype>(n));
        if (ec) {
            *ended = true;
            return ec == asio::error::eof;
        }
        return true;
    }
}

void BridgeConnection::sendAndClose(const QByteArray& bytes, std::chrono::milliseconds linger, bool mayStillSend)
{
    if (closed_)
        return;
    auto finish = [self = shared_from_this(), linger, mayStillSend] {
        int unread = 0;
        ::ioctl(self->socket.native_handle(), FIONREAD, &unread);
        // Closes at once when the peer has already ended, or when it is not expected to send more
        // and FIONREAD reports no unread bytes in the kernel.
        if (self->peerEnded || (!mayStillSend && unread == 0)) {
            self->close();
            return;
        }
        // Bytes of the request are still (or may still be) coming: closing now would answer them with a reset
        // that can destroy our answer before the client has read it. End our side and read theirs away first.
        asio::error_code ignored;
        self->socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        self->timer.cancel();
        // The peer's remaining bytes are drained for up to linger and at most 1 << 20 bytes before
        // the socket closes.
        self->lingerRead(std::chrono::steady_clock::now() + linger, 1 << 20);
    };
    // A direct send goes first, and only what the kernel did not take goes through async_write,
    // whose handler keeps rest alive by capturing it. Example: 10000 bytes with 6000 taken leaves
    // the last 4000 for async_write.
    const qsizetype sent = sendNow(bytes);
    if (sent < 0) {
        close();
        return;
    }
    if (sent == bytes.size()) {
        finish();
        return;
    }
    const QByteArray rest = bytes.mid(sent);
    asio::async_write(socket, asio::buffer(rest.constData(), static_cast<size_t>(rest.size())),
                      [self = shared_from_this(), rest, finish](const asio::error_code& ec, size_t) {
                          if (self->closed_)
                              return;
                          if (ec) {
                              self->close();
                              return;
                          }
                          finish();
                      });
}

// Each call re-arms the timer to the same deadline, which cancels the earlier wait; that wait sees
// an error and does nothing, so only the real deadline closes. Reads are discarded into the shared
// buffer while the budget counts down: with 1 << 20 and full 65536-byte reads, the sixteenth read
// leaves 0 and closes.
void BridgeConnection::lingerRead(std::chrono::steady_clock::time_point until, qsizetype budget)
{
    auto self = shared_from_this();
    timer.expires_at(until);
    timer.async_wait([self](const asio::error_code& ec) {
        if (!ec)
            self->close();
    });
    socket.async_wait(asio::ip::tcp::socket::wait_read, [self, until, budget](const asio::error_code& ec) {
        if (self->closed_)
            return;
        if (ec) {
            self->close();
            return;
        }
        asio::error_code rec;
        const size_t n = self->socket.read_some(asio::buffer(gReadBuffer, sizeof gReadBuffer), rec);
        if (rec == asio::error::would_block || rec == asio::error::try_again || rec == asio::error::interrupted) {
            self->lingerRead(until, budget);
            return;
        }
        const qsizetype left = budget - static_cast<qsizetype>(n);
        // End of stream (n is 0), a read error or a spent budget all close the connection.
        if (rec || n == 0 || left <= 0) {
            self->close();
            return;
        }
        self->lingerRead(until, left);
    });
}

void BridgeConnection::sendFrame(const QByteArray& bytes, qsizetype backlogLimit, std::function<void()> done)
{
    if (closed_)
        return;
    // A frame is refused only when something is already queued. With a limit of 1000, 600 queued
    // plus a 500-byte frame closes the connection, but a 5000-byte frame with nothing queued is
    // accepted.
    if (queuedBytes_ + bytes.size() > backlogLimit && queuedBytes_ > 0) {
        close();
        return;
    }
    QByteArray rest = bytes;
    if (!writing_) {
        // Nothing in flight: hand the frame to the kernel at once, which is the common case and avoids a
        // round through the reactor for each of many clients.
        const qsizetype sent = sendNow(bytes);
        if (sent < 0) {
            close();
            return;
        }
        if (sent == bytes.size()) {
            if (done)
                done();
            return;
        }
        rest = bytes.mid(sent);
    }
    // While a write is in flight, the whole frame waits behind it, which keeps frames in order;
    // its done callback then runs from writeNext once its bytes are written.
    queue_.emplace_back(rest, std::move(done));
    queuedBytes_ += rest.size();
    if (!writing_)
        writeNext();
}

qsizetype BridgeConnection::sendNow(const QByteArray& bytes)
{
    for (;;) {
        const ssize_t n = ::send(socket.native_handle(), bytes.constData(), static_cast<size_t>(bytes.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // A full send buffer counts as 0 bytes taken, so the caller queues the whole frame.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

void BridgeConnection::writeNext()
{
    if (closed_ || queue_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    auto self = shared_from_this();
    // The handler captures bytes, keeping the buffer being written alive. The entry stays at the
    // front until the write completes, so queuedBytes_ keeps counting it until then.
    const QByteArray bytes = queue_.front().first;
    asio::async_write(socket, asio::buffer(bytes.constData(), static_cast<size_t>(bytes.size())),
                      [self, bytes](const asio::error_code& ec, size_t) {
                          if (self->closed_)
                              return;
                          if (ec) {
                              self->close();
                              return;
                          }
                          // done is moved out before the pop and called before the next write
                          // starts.
                          auto done = std::move(self->queue_.front().second);
                          self->queuedBytes_ -= self->queue_.front().first.size();
                          self->queue_.pop_front();
                          if (done)
                              done();
                          self->writeNext();
                      });
}

void BridgeConnection::watchForClose()
{
    if (closed_)
        return;
    auto self = shared_from_this();
    socket.async_wait(asio::ip::tcp::socket::wait_read, [self](const asio::error_code& ec) {
        if (self->closed_)
            return;
        if (ec) {
            self->close();
            return;
        }
        asio::error_code rec;
        const size_t n = self->socket.read_some(asio::buffer(gReadBuffer, sizeof gReadBuffer), rec);
        // Data on a stream that the peer should no longer write to is read and discarded, and the
        // wait is re-armed; only end of stream or an error closes.
        if (rec == asio::error::would_block || rec == asio::error::try_again || rec == asio::error::interrupted
            || (!rec && n > 0)) {
            self->watchForClose();
            return;
        }
        self->close();
    });
}
