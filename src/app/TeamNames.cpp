/*
 * Turns text from outside the program into folder names, single URL path segments and pin id text.
 */
#include "app/TeamNames.h"
#include <QUrl>
#include <cmath>

QString safeNameChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Works on code points, so a character outside the basic plane becomes one "-" rather than
    // two.
    for (const char32_t c : text.toUcs4()) {
        const bool keep = QChar::isLetterOrNumber(c) || c == U'.' || c == U'_' || c == U'-';
        if (keep)
            out += QString::fromUcs4(&c, 1);
        else
            out += u'-';
    }
    return out;
}

QString cleanProjectName(const QString& text)
{
    const QString name = safeNameChars(text);
    // "." or ".." would name the current or parent folder instead of a project folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("inbox");
    return name;
}

std::optional<QString> urlPathSegment(const QString& text)
{
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        return std::nullopt;
    // Sub-delimiters, ":" and "@" may stand in a segment as they are; everything else but the unreserved
    // characters is encoded, "/" included.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!$&'()*+,;=:@"));
}

QString pinIdText(const QJsonValue& id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double v = id.toDouble();
        // A whole number below the bound is printed without a fraction, e.g. 3.0 gives "3" while
        // 2.5 gives "2.5"; larger numbers use the general format.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15)
            return QString::number(qint64(v));
        return QString::number(v);
    }
    // null, bool, array, object and undefined values all give "0".
    return QStringLiteral("0");
}
