#include "app/VersionCompare.h"
#include <limits>
#include <optional>

namespace {
// An optional sign and at least one digit, nothing else; none when it does not fit in 64 bits.
std::optional<qint64> strictInteger(const QString& piece)
{
    int i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == u'+' || piece[i] == u'-')) {
        negative = piece[i] == u'-';
        ++i;
    }
    if (i == piece.size())
        return std::nullopt;
    // Accumulate towards the negative side, which has room for the one extra value.
    qint64 value = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

QString trimVs(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    auto isV = [](QChar c) { return c == u'v' || c == u'V'; };
    while (from < to && isV(s[from]))
        ++from;
    while (to > from && isV(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}
} // namespace

QList<qint64> versionNumbers(const QString& version)
{
    const QString core = trimVs(version.trimmed());
    const QStringList dashPieces = core.split(u'-', Qt::SkipEmptyParts);
    const QString head = dashPieces.isEmpty() ? core : dashPieces.first();
    QList<qint64> numbers;
    for (const QString& piece : head.split(u'.', Qt::SkipEmptyParts))
        numbers.append(strictInteger(piece).value_or(0));
    return numbers;
}

bool isNewerVersion(const QString& a, const QString& b)
{
    const QList<qint64> x = versionNumbers(a);
    const QList<qint64> y = versionNumbers(b);
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 p = i < x.size() ? x[i] : 0;
        const qint64 q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p > q;
    }
    return false;
}
