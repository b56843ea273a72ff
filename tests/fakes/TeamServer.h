#pragma once
// A team server on 127.0.0.1 for the sharing tests: reads whole requests (head and Content-Length body),
// records them, and answers each by the longest matching path prefix: a status with a body and extra header
// fields, or no answer at all. Header-only, without Q_OBJECT. Serves on the thread that owns it, so a test
// that posts from that thread relies on the post's own nested event loop.
#include "fakes/HttpRequestHead.h"
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class TeamServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;   // read the request, never answer
    };

    TeamServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }
    ~TeamServer()
    {
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s)
                s->abort();
    }

    void on(const QByteArray& pathPrefix, Answer answer) { answers_.insert(pathPrefix, std::move(answer)); }
    void onNote(int status, const QByteArray& body) { on("/api/note", {status, body, {}, false}); }
    void silentOn(const QByteArray& pathPrefix) { on(pathPrefix, {200, {}, {}, true}); }

    // The base address, as a team server host is configured.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    const QList<FakeHttpRequest>& requests() const { return requests_; }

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
                FakeHttpRequest request = parseHttpHead(buffer->left(end));
                const qsizetype length = request.headers.value("content-length", "0").toLongLong();
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                buffer->clear();
                requests_.append(request);
                const Answer answer = answerFor(request.target);
                if (answer.silent)
                    return;
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
                for (const auto& [name, value] : answer.headers)
                    reply += name + ": " + value + "\r\n";
                reply += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size())
                         + "\r\nConnection: close\r\n\r\n" + answer.body;
                socket->write(reply);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    Answer answerFor(const QByteArray& target) const
    {
        Answer best{404, "{}", {}, false};
        qsizetype bestLength = -1;
        for (auto it = answers_.constBegin(); it != answers_.constEnd(); ++it)
            if (target.startsWith(it.key()) && it.key().size() > bestLength) {
                best = it.value();
                bestLength = it.key().size();
            }
        return best;
    }

    QTcpServer server_;
    QList<QPointer<QTcpSocket>> sockets_;
    QList<FakeHttpRequest> requests_;
    QMap<QByteArray, Answer> answers_;
};
