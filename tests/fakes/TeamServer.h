#pragma once
// An HTTP peer on 127.0.0.1 (a team server, a releases endpoint): reads whole requests (head and Content-Length body),
// records them, and answers each by the longest matching path prefix: a status with a body and extra header
// fields, or no answer at all. Header-only, without Q_OBJECT. Serves on the thread that owns it, so a test
// that posts from that thread relies on the post's own nested event loop.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
};

// Request line and header fields, without the blank line that ends them.
inline FakeHttpRequest parseHttpHead(const QByteArray& head)
{
    FakeHttpRequest r;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return r;
}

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
