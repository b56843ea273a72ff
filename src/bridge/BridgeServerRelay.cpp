// The relay to the internal bridge process: the relay port, the plan for each chunk, the gate and the cap.
#include "bridge/BridgeConnection.h"
#include "bridge/BridgeNet.h"
#include "bridge/BridgeOrigin.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeSupport.h"
#include "bridge/ForwardPlan.h"
#include "bridge/HttpParse.h"
#include "bridge/RelayConnection.h"
#include <QCoreApplication>

namespace {
constexpr quint16 kDefaultRelayPort = 8764;
}

quint16 BridgeServer::bridgePort()
{
    static const quint16 port = bridgePortFrom(QCoreApplication::arguments(), QStringLiteral("--bridge-port"),
                                               "QUILLFEN_INTERNAL_PORT", kDefaultRelayPort);
    return port;
}

quint16 BridgeServer::relayPort() const
{
    return options_.relayPort ? *options_.relayPort : bridgePort();
}

BridgeServer::ForwardPlan BridgeServer::forwardPlan(const QByteArray& buffer)
{
    return bridgeForwardPlan(buffer, forwardEnabled.load());
}

BridgeServer::ForwardPlan BridgeServer::forwardPlan(const ConnectionPtr& c)
{
    if (!forwardEnabled.load() || !c->headerSeen)
        return ForwardPlan{ForwardPlan::Local, {}};
    // The header's verdict is fixed once it is complete; later chunks only add body bytes.
    if (!c->relayHeader)
        c->relayHeader = forwardHeaderVerdict(c->buffer, c->parse.headerEnd);
    return forwardPlanWith(c->buffer, *c->relayHeader);
}

bool BridgeServer::relayAllowed(const QByteArray& request)
{
    const HttpParse parsed = parseHttp(request);
    if (parsed.state != HttpParse::Complete)
        return false;
    if (!bridgeHostAllowed(parsed.request.host, port()))
        return false;
    const std::optional<QString>& origin = parsed.request.origin;
    if (!origin) {
        // A page's image or script tag sends no Origin, but the browser still says the request crossed sites.
        const QString site = parsed.request.fetchSite.value_or(QString()).toLower();
        return site != QLatin1String("cross-site") && site != QLatin1String("same-site");
    }
    // Pages of the internal bridge call its API from our own address.
    if (const auto normalized = bridgeNormalizeOrigin(*origin)) {
        const QString own = QStringLiteral(":%1").arg(port());
        if (*normalized == QStringLiteral("http://127.0.0.1") + own
            || *normalized == QStringLiteral("http://localhost") + own)
            return true;
    }
    return bridgeClassifyOrigin(origin).allow;
}

void BridgeServer::forward(const ConnectionPtr& connection, const QByteArray& request)
{
    if (!relayAllowed(request)) {
        connection->sendAndClose(plain(403, QStringLiteral("forbidden"), std::nullopt), options_.lingerTime, false);
        return;
    }
    if (forwardActive >= forwardMaxConcurrent) {
        connection->sendAndClose(forwardStatus(503, QStringLiteral("service unavailable")), options_.lingerTime, false);
        return;
    }
    ++forwardActive;
    RelayConnection::Limits limits;
    limits.port = relayPort();
    limits.timeout = options_.forwardTimeout;
    limits.maxResponse = forwardMaxResponse;
    limits.linger = options_.lingerTime;
    auto relay = std::make_shared<RelayConnection>(
        net_->io, connection, request, limits, [this] { --forwardActive; }, [this](const QString& line) { log(line); });
    relay->start();
}
