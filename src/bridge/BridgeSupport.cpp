/*
 * Reads the bridge port from the command line or the environment, makes the random session token,
 * compares tokens without an early exit, and reads or raises the process limit on open files. The
 * port comes from the first occurrence of the option, then the environment variable, then the
 * caller's fallback, with each candidate checked by the same digit parser.
 */
#include "bridge/BridgeSupport.h"
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sys/random.h>
#include <sys/resource.h>

std::optional<quint16> bridgeParsePortValue(const QString& text)
{
    // At most five digits remain after an optional "+", so the value fits an int before the range
    // check: "+8764" gives 8764, while "0" and "65536" are refused at the check below.
    QString digits = text;
    if (digits.startsWith(u'+'))
        digits.remove(0, 1);
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

quint16 bridgePortFrom(const QStringList& args, const QString& option, const char* envName, quint16 fallback)
{
    // Only the first occurrence of the option counts, even when its value is unusable.
    const qsizetype at = args.indexOf(option);
    // An option given as the last argument, with no value after it, falls through to the
    // environment.
    if (at >= 0 && at + 1 < args.size()) {
        if (auto port = bridgeParsePortValue(args[at + 1]))
            return *port;
    }
    if (const char* env = std::getenv(envName)) {
        if (auto port = bridgeParsePortValue(QString::fromUtf8(env)))
            return *port;
    }
    return fallback;
}

std::optional<QString> bridgeMakeSessionToken()
{
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped; a
    // call interrupted by a signal is retried, and any other error gives no token.
    while (filled < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += static_cast<size_t>(n);
    }
    // Sixteen bytes give exactly 32 hex digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

bool bridgeConstantTimeEqual(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The length of a token is no secret; its content is.
    if (x.size() != y.size())
        return false;
    // Every byte pair is XORed and ORed into diff, so diff is zero only when all bytes match.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

bool bridgeRaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    // Already at the hard limit counts as success without calling setrlimit.
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

qint64 bridgeOpenFileLimit()
{
    rlimit limit{};
    // An unreadable or unlimited soft limit is reported as the largest qint64, so any cap compared
    // against it never binds.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(limit.rlim_cur);
}
