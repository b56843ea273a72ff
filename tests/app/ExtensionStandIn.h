#pragma once
// The browser extension as the end-to-end tests play it: it reaches the program's bridge on the port the user
// configured, with the extension's origin, asks for its client id and token, listens on the event stream and
// posts answers and tracked positions.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <memory>

namespace programtest {

class ExtensionStandIn {
public:
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // One frame of the event stream: its event name (empty for plain data) and its data.
    struct Frame {
        QByteArray event;
        QByteArray data;
    };

    // Without an extension id it sends no Origin, as a local tool does.
    ExtensionStandIn(quint16 port, const QString& extensionId)
        : port_(port), origin_(extensionId.isEmpty() ? QString() : QStringLiteral("chrome-extension://") + extensionId)
    {
    }

    // One request on its own connection, read until the bridge closes it.
    Reply request(const QByteArray& method, const QByteArray& target, const QByteArray& body = {}) const
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (!s.waitForConnected(5000))
            return {};
        s.write(head(method, target, body) + body);
        QByteArray got;
        QDeadlineTimer deadline(10000);
        while (s.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            s.waitForReadyRead(100);
            got += s.readAll();
        }
        got += s.readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            return {};
        return {got.left(got.indexOf("\r\n")).split(' ').value(1).toInt(), got.mid(end + 4)};
    }

    // GET /ping: true when the bridge named itself and handed out a client id and token.
    bool ping()
    {
        const Reply r = request("GET", "/ping");
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        if (r.status != 200 || o.value(QStringLiteral("app")).toString() != QLatin1String("quillfen-bridge"))
            return false;
        client_ = o.value(QStringLiteral("client")).toInt();
        token_ = o.value(QStringLiteral("token")).toString();
        return client_ > 0 && !token_.isEmpty();
    }

    // POST with the credentials added to the body object.
    Reply post(const QByteArray& path, QJsonObject body) const
    {
        body.insert(QStringLiteral("client"), client_);
        body.insert(QStringLiteral("token"), token_);
        return request("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Opens the event stream; true once its head arrived.
    bool openEvents()
    {
        events_ = std::make_unique<QTcpSocket>();
        events_->connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (!events_->waitForConnected(5000))
            return false;
        const QByteArray target = "/events?client=" + QByteArray::number(client_) + "&token=" + token_.toUtf8();
        events_->write(head("GET", target, {}));
        QDeadlineTimer deadline(5000);
        while (!stream_.contains("\r\n\r\n") && !deadline.hasExpired()) {
            events_->waitForReadyRead(100);
            stream_ += events_->readAll();
        }
        if (!stream_.startsWith("HTTP/1.1 200"))
            return false;
        stream_.remove(0, stream_.indexOf("\r\n\r\n") + 4);
        return true;
    }

    // The next frame the bridge sent that satisfies wanted, waiting at most ms; earlier ones are passed over.
    template <typename Wanted>
    std::optional<Frame> nextFrame(Wanted wanted, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (true) {
            qsizetype end;
            while ((end = stream_.indexOf("\n\n")) >= 0) {
                Frame f;
                for (const QByteArray& line : stream_.left(end).split('\n')) {
                    if (line.startsWith("event: "))
                        f.event = line.mid(7);
                    else if (line.startsWith("data: "))
                        f.data = line.mid(6);
                }
                stream_.remove(0, end + 2);
                if (wanted(f))
                    return f;
            }
            if (deadline.hasExpired() || !events_ || events_->state() != QAbstractSocket::ConnectedState)
                return std::nullopt;
            events_->waitForReadyRead(100);
            stream_ += events_->readAll();
        }
    }

private:
    QByteArray head(const QByteArray& method, const QByteArray& target, const QByteArray& body) const
    {
        QByteArray h = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port_) + "\r\n";
        if (!origin_.isEmpty())
            h += "Origin: " + origin_.toUtf8() + "\r\n";
        if (method == "POST")
            h += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        return h + "\r\n";
    }

    quint16 port_;
    QString origin_;
    int client_ = 0;
    QString token_;
    std::unique_ptr<QTcpSocket> events_;
    QByteArray stream_;
};

} // namespace programtest
