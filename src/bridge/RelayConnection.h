#pragma once
// Internal to the bridge: one relayed request, from the upstream connection to the single answer sent to the
// client. Lives on the bridge thread; its handlers keep it alive until the relay has ended.
#include <QByteArray>
#include <QString>
#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BridgeConnection;

class RelayConnection : public std::enable_shared_from_this<RelayConnection> {
public:
    struct Limits {
        quint16 port = 8764;
        std::chrono::milliseconds timeout{30000};
        qsizetype maxResponse = 33554432;
        std::chrono::milliseconds linger{2000};
    };

    // `onFinished` runs exactly once, when the relay ends in any way.
    RelayConnection(asio::io_context& io, std::shared_ptr<BridgeConnection> client, QByteArray request, Limits limits,
                    std::function<void()> onFinished, std::function<void(const QString&)> log);

    void start();

private:
    void connected(const asio::error_code& ec);
    void pumpUpstream();
    // Ends the relay once: sends `answer` to the client and closes it, or closes it without an answer.
    void finishRelay(std::optional<QByteArray> answer);
    QByteArray responseOrBadGateway() const;

    std::shared_ptr<BridgeConnection> client_;
    QByteArray request_;
    const Limits limits_;
    std::function<void()> onFinished_;
    std::function<void(const QString&)> log_;
    asio::ip::tcp::socket upstream_;
    asio::steady_timer timeout_;
    QByteArray response_;
    bool done_ = false;
};
