#include "core/Log.h"
#include <QByteArray>
#include <cstdio>
#include <syslog.h>

void quillfenLog(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    syslog(LOG_INFO, "%s", bytes.constData());
}
