// The relay to the internal bridge process. No path is relayed yet: every request is answered locally.
#include "bridge/BridgeConnection.h"
#include "bridge/BridgeServer.h"

BridgeServer::ForwardPlan BridgeServer::forwardPlan(const QByteArray&)
{
    return ForwardPlan{ForwardPlan::Local, {}};
}

void BridgeServer::forward(const ConnectionPtr& connection, const QByteArray&)
{
    connection->close();
}
