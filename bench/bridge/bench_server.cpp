// The bridge on 127.0.0.1 for load tests: prints its port, serves until killed.
#include "bridge/BridgeServer.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BridgeServer::Options options;
    options.fixedPort = 0;
    options.log = [](const QString&) {};
    BridgeServer server(options);
    server.start();
    if (!server.isRunning())
        return 1;
    std::printf("%u\n", server.port());
    std::fflush(stdout);
    return app.exec();
}
