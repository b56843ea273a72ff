#include "core/Log.h"
#include "core/LogRepeatLimiter.h"
#include <QByteArray>
#include <QRegularExpression>
#include <cstdio>
#include <mutex>
#include <syslog.h>

void quillfenLog(const QString& line)
{
    // A log line is one line: whatever control character it holds came from outside. A line that repeats
    // many times a minute is written a few times, then summed up.
    static std::mutex mutex;
    static LogRepeatLimiter limiter;
    std::lock_guard<std::mutex> guard(mutex);
    for (const QString& admitted : limiter.admit(logSafe(line), LogRepeatLimiter::Clock::now())) {
        const QByteArray bytes = admitted.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
        syslog(LOG_INFO, "%s", bytes.constData());
    }
}

QString logSafe(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\n': out += QLatin1String("\\n"); continue;
        case '\r': out += QLatin1String("\\r"); continue;
        case '\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString logSafeAddress(const QString& address)
{
    const qsizetype cut = address.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return logSafe(cut < 0 ? address : address.left(cut));
}
