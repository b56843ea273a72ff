/*
 * Turns version texts into lists of numbers and compares them position by position.
 */
#include "app/VersionCompare.h"
#include "core/StrictInteger.h"
#include <limits>
#include <optional>

namespace {
// Strips every leading and trailing "v" or "V", so "vv1.2V" becomes "1.2".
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
    // Example: " v1.2.x-beta " trims to "1.2.x-beta", keeps "1.2.x" and yields [1, 2, 0].
    const QString head = dashPieces.isEmpty() ? core : dashPieces.first();
    QList<qint64> numbers;
    for (const QString& piece : head.split(u'.', Qt::SkipEmptyParts))
        numbers.append(parseStrictInteger(piece).value_or(0));
    return numbers;
}

bool isNewerVersion(const QString& a, const QString& b)
{
    const QList<qint64> x = versionNumbers(a);
    const QList<qint64> y = versionNumbers(b);
    // The shorter list is padded with zeros. "1.10" against "1.9" compares 10 with 9 and is newer,
    // while "1.2" against "1.2.0" finds no difference and returns false.
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 p = i < x.size() ? x[i] : 0;
        const qint64 q = i < y.size() ? y[i] : 0;
        if (p != q)
            return p > q;
    }
    return false;
}
