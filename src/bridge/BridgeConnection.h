#pragma once
// Internal to the bridge: one accepted TCP connection on the bridge thread. Every member is touched on that
// thread only; other threads reach a connection by posting to the bridge's io_context.
#include "bridge/ForwardPlan.h"
#include "bridge/HttpParse.h"
#include <QByteArray>
#include <asio.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class BridgeConnection : public std::enable_shared_from_this<BridgeConnection> {
public:
    // Takes ownership of `fd` (already non-blocking and close-on-exec).
    BridgeConnection(asio::io_context& io, int fd);

    asio::ip::tcp::socket socket;
    asio::steady_timer timer;   // the header time-out, later the lingering close
    QByteArray buffer;          // bytes received so far
    qsizetype scanFrom = 0;     // where to resume looking for the end of the header
    HttpParse parse;            // last parse state once the header is complete
    bool headerSeen = false;
    bool peerEnded = false;
    std::optional<ForwardHeader> relayHeader;  // the relay's verdict on the complete header

    // What the connection is doing, for choosing whom to drop when the server is full.
    enum Phase { Receiving, Answered, EventStream, Relaying, Transcribing };
    Phase phase = Receiving;
    qsizetype accounted = 0;  // bytes of `buffer` counted in the server's total
    std::list<std::weak_ptr<BridgeConnection>>::iterator tableSlot;
    bool listed = false;

    // Runs once, when the connection closes for any reason.
    std::function<void()> onClosed;

    bool isClosed() const { return closed_; }
    void close();

    // Reads what is there (at most 65536 bytes) into `buffer`; false on end of stream or error.
    bool readAvailable(bool* ended);

    // Ordinary answer in one buffer, then close. When the peer may still be sending (`mayStillSend`, or unread
    // bytes wait), our side ends first and the peer's remaining bytes are read away until it ends too (or
    // `linger` passes), so that the early answer arrives instead of being cut off by a reset.
    void sendAndClose(const QByteArray& bytes, std::chrono::milliseconds linger, bool mayStillSend);

    // Event stream: queue one frame; a client more than `backlogLimit` bytes behind is dropped.
    void sendFrame(const QByteArray& bytes, qsizetype backlogLimit, std::function<void()> done = {});
    // Event stream: nothing more is expected from the peer; notice when it goes away.
    void watchForClose();

private:
    void writeNext();
    // A non-blocking send without SIGPIPE: bytes taken by the kernel, or -1 when the connection is broken.
    qsizetype sendNow(const QByteArray& bytes);
    void lingerRead(std::chrono::steady_clock::time_point until, qsizetype budget);

    bool closed_ = false;
    bool writing_ = false;
    std::deque<std::pair<QByteArray, std::function<void()>>> queue_;
    qsizetype queuedBytes_ = 0;
};
