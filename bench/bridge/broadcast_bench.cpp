// Broadcast latency: time from broadcastRaw on the main thread until each of 200 event-stream clients has the
// frame. Prints p50 and p99 over all deliveries.
#include "QuietServer.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// Two hundred clients over two hundred rounds gives 40000 latency samples when every client gets
// every frame, which is what the reserve below sizes for.
constexpr int kClients = 200;
constexpr int kRounds = 200;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Blocks until recv returns 0 or an error, so it only returns once the peer has closed the
// connection.
QByteArray readUntilClosed(int fd)
{
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, n);
    return out;
}

// Stops as soon as the needle appears anywhere in what has been read, or when the peer closes or
// errors; bytes after the needle stay in the returned buffer.
QByteArray readUntil(int fd, const QByteArray& needle)
{
    QByteArray out;
    char buf[4096];
    while (!out.contains(needle)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto serverOwner = startQuietServer();
    if (!serverOwner)
        return 1;
    BridgeServer& server = *serverOwner;
    const quint16 port = server.port();

    // The ping reply's body, after the blank line ending the headers, is JSON whose client and
    // token fields go into every event-stream request.
    const int pingFd = connectTo(port);
    ::send(pingFd, "GET /ping HTTP/1.1\r\n\r\n", 22, MSG_NOSIGNAL);
    const QByteArray pong = readUntilClosed(pingFd);
    ::close(pingFd);
    const QJsonObject creds = QJsonDocument::fromJson(pong.mid(pong.indexOf("\r\n\r\n") + 4)).object();
    const QByteArray request = QString("GET /events?client=%1&token=%2 HTTP/1.1\r\n\r\n")
                                   .arg(creds.value("client").toInteger())
                                   .arg(creds.value("token").toString())
                                   .toUtf8();

    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        const int fd = connectTo(port);
        if (fd < 0)
            return 1;
        ::send(fd, request.constData(), request.size(), MSG_NOSIGNAL);
        // Waits for the stream's retry preamble, so each client has been answered before the next
        // one connects.
        readUntil(fd, "retry: 3000\n\n");
        fds.push_back(fd);
    }
    const auto until = Clock::now() + std::chrono::seconds(10);
    // Polls for up to ten seconds, since the server may count a client as registered only after
    // the preamble has been sent.
    while (server.sseClientCount() < kClients && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (server.sseClientCount() < kClients) {
        std::fprintf(stderr, "only %lld clients registered\n", static_cast<long long>(server.sseClientCount()));
        return 1;
    }

    // Each socket's index into fds is stored in data.u32, so an event maps straight back to its
    // client.
    const int ep = ::epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < kClients; ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<uint32_t>(i);
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fds[i], &ev);
    }

    std::vector<double> latencies;
    latencies.reserve(kClients * kRounds);
    for (int round = 0; round < kRounds; ++round) {
        const QByteArray frame = "data: {\"round\":" + QByteArray::number(round) + "}\n\n";
        // A client counts once per round even if the frame arrives in several recv pieces; later
        // pieces are read and ignored.
        std::vector<bool> got(kClients, false);
        int remaining = kClients;
        const Clock::time_point t0 = Clock::now();
        server.broadcastRaw(frame);
        epoll_event events[64];
        while (remaining > 0 && Clock::now() - t0 < std::chrono::seconds(2)) {
            // The 100 ms timeout lets the two-second deadline be rechecked when nothing arrives;
            // now is taken once per batch, so every event in a batch gets the same latency.
            const int n = ::epoll_wait(ep, events, 64, 100);
            const Clock::time_point now = Clock::now();
            for (int e = 0; e < n; ++e) {
                const int i = static_cast<int>(events[e].data.u32);
                char buf[256];
                const ssize_t r = ::recv(fds[i], buf, sizeof buf, 0);
                if (r > 0 && !got[i]) {
                    got[i] = true;
                    --remaining;
                    latencies.push_back(std::chrono::duration<double, std::milli>(now - t0).count());
                }
            }
        }
        // A single missed delivery ends the benchmark, so the percentiles are only printed when
        // all 40000 deliveries were seen.
        if (remaining > 0) {
            std::fprintf(stderr, "round %d: %d clients missed the frame\n", round, remaining);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("broadcast to %d event-stream clients, %d frames: p50 %.3f ms, p99 %.3f ms, max %.3f ms (goal p99 < 5 ms)\n",
                kClients, kRounds, percentile(latencies, 0.50), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    for (int fd : fds)
        ::close(fd);
    ::close(ep);
    return 0;
}
