#pragma once
// A releases endpoint on 127.0.0.1 for the update check: answers every GET with one fixed document, or accepts
// the connection and never answers. Header-only and without Q_OBJECT so that only tests that use it need
// Qt Network. Main thread only.
#include "fakes/HttpRequestHead.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

class ReleaseServer {
public:
    using Request = FakeHttpRequest;

    ReleaseServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }
    ~ReleaseServer()
    {
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s)
                s->abort();
    }

    // Every later request gets this status and body.
    void answer(int status, QByteArray body)
    {
        status_ = status;
        body_ = std::move(body);
        silent_ = false;
    }
    // Requests are read and then left without an answer.
    void neverAnswer() { silent_ = true; }

    QUrl url(const QString& path = QStringLiteral("/api/releases")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    const QList<Request>& requests() const { return requests_; }

    // A loopback port that nothing listens on (it was free a moment ago).
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            sockets_.append(socket);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                requests_.append(parseHttpHead(buffer->left(end)));
                buffer->clear();
                if (silent_)
                    return;
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\n"
                                   "Content-Type: application/json\r\n"
                                   "Content-Length: " + QByteArray::number(body_.size()) + "\r\n"
                                   "Connection: close\r\n\r\n" + body_;
                socket->write(reply);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QList<Request> requests_;
    int status_ = 200;
    QByteArray body_;
    bool silent_ = false;
};
