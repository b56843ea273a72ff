#pragma once
// A releases endpoint on 127.0.0.1 for the update check: answers every request with one fixed document, or
// accepts the connection and never answers. Header-only and without Q_OBJECT so that only tests that use it need
// Qt Network. Main thread only.
#include "fakes/TeamServer.h"
#include <QUrl>

class ReleaseServer {
public:
    using Request = FakeHttpRequest;

    // Every later request gets this status and body.
    void answer(int status, QByteArray body) { server_.on("/", {status, std::move(body), {}, false}); }
    // Requests are read and then left without an answer.
    void neverAnswer() { server_.silentOn("/"); }

    QUrl url(const QString& path = QStringLiteral("/api/releases")) const { return QUrl(server_.base() + path); }
    const QList<Request>& requests() const { return server_.requests(); }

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
    TeamServer server_;
};
