#pragma once
// A bridge server of its own on a free port, with short limits and its log lines kept for checks.
#include "RawClient.h"
#include "bridge/BridgeServer.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

struct LogSink {
    std::mutex mutex;
    QStringList lines;
    void add(const QString& l)
    {
        std::lock_guard<std::mutex> g(mutex);
        lines << l;
    }
    QStringList all()
    {
        std::lock_guard<std::mutex> g(mutex);
        return lines;
    }
    bool contains(const QString& l) { return all().contains(l); }
};

inline BridgeServer::Options testOptions(LogSink* sink)
{
    BridgeServer::Options o;
    o.fixedPort = 0;
    o.headerTimeout = std::chrono::milliseconds(300);
    o.maxLocalRequest = 4096;
    o.maxStreamBacklog = 65536;
    o.heartbeatInterval = std::chrono::milliseconds(100);
    o.collectDelay = std::chrono::milliseconds(300);
    o.log = [sink](const QString& l) { sink->add(l); };
    return o;
}

// Splits an answer into head and body.
inline QByteArray bodyOf(const QByteArray& response)
{
    const qsizetype at = response.indexOf("\r\n\r\n");
    return at < 0 ? QByteArray() : response.mid(at + 4);
}

inline QJsonObject jsonBodyOf(const QByteArray& response)
{
    return QJsonDocument::fromJson(bodyOf(response)).object();
}

struct Credentials {
    qint64 client = 0;
    QString token;
};

inline Credentials ping(quint16 port)
{
    const QJsonObject o = jsonBodyOf(exchange(port, "GET /ping HTTP/1.1\r\n\r\n"));
    return {o.value("client").toInteger(), o.value("token").toString()};
}

// Polls `done` every few milliseconds for up to `ms`; true once it holds.
template <typename F>
bool eventually(F done, int ms = 3000)
{
    for (int waited = 0; waited < ms; waited += 5) {
        if (done())
            return true;
        QThread::msleep(5);
    }
    return done();
}
