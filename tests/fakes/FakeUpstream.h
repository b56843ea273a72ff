#pragma once
// A stand-in for the internal bridge process on 127.0.0.1: reads one request per connection, keeps its exact
// bytes, and answers with a set reply, holds the answer until released, or closes without a word.
#include <QByteArray>
#include <QList>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeUpstream {
public:
    enum class Mode { Reply, Hold, CloseSilently };

    FakeUpstream()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listenFd_, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~FakeUpstream()
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        ::shutdown(listenFd_, SHUT_RDWR);
        acceptor_.join();
        ::close(listenFd_);
        for (std::thread& t : workers_)
            t.join();
    }

    quint16 port() const { return port_; }

    void setReply(const QByteArray& reply)
    {
        std::lock_guard<std::mutex> g(mutex_);
        reply_ = reply;
    }
    void setMode(Mode mode)
    {
        std::lock_guard<std::mutex> g(mutex_);
        mode_ = mode;
    }
    // Held connections send their reply now; later ones reply at once.
    void release()
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            mode_ = Mode::Reply;
        }
        changed_.notify_all();
    }

    QList<QByteArray> requests()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return requests_;
    }
    int held()
    {
        std::lock_guard<std::mutex> g(mutex_);
        return held_;
    }
    int connections() const { return connections_.load(); }

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            ++connections_;
            std::lock_guard<std::mutex> g(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // The declared body length of a complete header, -1 while the header is incomplete.
    static qsizetype requestSize(const QByteArray& bytes)
    {
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0)
            return -1;
        qsizetype length = 0;
        for (const QByteArray& line : bytes.left(end).split('\n')) {
            const QByteArray l = line.trimmed().toLower();
            if (l.startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        return end + 4 + length;
    }

    // Reads until `fd` has been quiet for `quietMs`, or it ends.
    static void readMore(int fd, QByteArray& into, int quietMs)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0)
                return;
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            into.append(buf, n);
        }
    }

    void serve(int fd)
    {
        QByteArray got;
        while (requestSize(got) < 0 || got.size() < requestSize(got)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        readMore(fd, got, 50);  // anything past the request would show here
        std::unique_lock<std::mutex> g(mutex_);
        requests_ << got;
        if (mode_ == Mode::Hold) {
            ++held_;
            changed_.wait(g, [this] { return mode_ != Mode::Hold || stopping_; });
            --held_;
        }
        const Mode mode = mode_;
        const QByteArray reply = reply_;
        const bool stopping = stopping_;
        g.unlock();
        if (mode == Mode::Reply && !stopping) {
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(fd, reply.constData() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        ::close(fd);
    }

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Mode mode_ = Mode::Reply;
    QByteArray reply_ = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nup";
    QList<QByteArray> requests_;
    int held_ = 0;
    bool stopping_ = false;
    std::atomic<int> connections_{0};
};
