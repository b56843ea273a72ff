#pragma once
#include "bridge/BridgeServer.h"
#include <memory>

// A bridge on a free loopback port with its log silenced, for load figures; none when it cannot listen.
inline std::unique_ptr<BridgeServer> startQuietServer()
{
    BridgeServer::Options options;
    options.fixedPort = 0;
    options.log = [](const QString&) {};
    auto server = std::make_unique<BridgeServer>(options);
    server->start();
    if (!server->isRunning())
        return nullptr;
    return server;
}
