// The bridge on 127.0.0.1 for load tests: prints its port, serves until killed.
#include "QuietServer.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto server = startQuietServer();
    if (!server)
        return 1;
    std::printf("%u\n", server->port());
    std::fflush(stdout);
    return app.exec();
}
