#pragma once
// A plain blocking TCP client on 127.0.0.1 for talking to the bridge byte by byte.
#include <QByteArray>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class RawClient {
public:
    // A small `receiveBuffer` makes the server wait for us to read.
    explicit RawClient(quint16 port, int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    // Bytes sent that the peer's side has not acknowledged yet.
    int unacknowledged() const
    {
        int n = -1;
        ::ioctl(fd_, SIOCOUTQ, &n);
        return n;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Everything until the server ends the stream, or until `ms` pass. `ended` tells which.
    QByteArray readAll(int ms = 5000, bool* ended = nullptr)
    {
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        if (ended)
            *ended = false;
        while (clock.elapsed() < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<qint64>(1, ms - clock.elapsed()))) <= 0)
                continue;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                if (ended)
                    *ended = true;
                break;
            }
            out.append(buf, n);
        }
        return out;
    }

    // Reads until `needle` has arrived (kept in an internal buffer) or `ms` pass.
    bool waitFor(const QByteArray& needle, int ms = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!received.contains(needle) && clock.elapsed() < ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            received.append(buf, n);
        }
        return received.contains(needle);
    }

    QByteArray received;

private:
    int fd_ = -1;
    bool connected_ = false;
};

// One request on its own connection; the whole answer up to the server's close.
inline QByteArray exchange(quint16 port, const QByteArray& request, int ms = 5000)
{
    RawClient c(port);
    c.send(request);
    return c.readAll(ms);
}
