#include "app/TeamInvite.h"
#include "app/TeamNames.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {
// The percent-decoded value of the link's first query item named "code" that has a value.
std::optional<QString> linkCode(const QString& link)
{
    const QUrl url(link);
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    // The query is split while still encoded, so a "%26" inside a value cannot split it; only the
    // chosen value is decoded afterwards.
    const QStringList items = url.query(QUrl::FullyEncoded).split(u'&');
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0 && item.left(eq) == QLatin1String("code"))
            return QUrl::fromPercentEncoding(item.mid(eq + 1).toLatin1());
    }
    return std::nullopt;
}
} // namespace

std::optional<QString> extractTeamInvite(const QString& text)
{
    QString haystack = text.trimmed();
    if (haystack.isEmpty())
        return std::nullopt;
    // When the link has no usable code item, the whole link is searched for a token instead.
    if (haystack.startsWith(QLatin1String("quillfen://")))
        if (const std::optional<QString> code = linkCode(haystack))
            haystack = *code;
    // The token is "PXT1." followed by at least 12 base64url characters; the run is taken as long
    // as it goes, so "see PXT1.abcdefghijkl!" gives "PXT1.abcdefghijkl".
    static const QRegularExpression pattern(QStringLiteral("PXT1\\.[A-Za-z0-9_-]{12,}"));
    const QRegularExpressionMatch m = pattern.match(haystack);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(0);
}

namespace {
// A missing key or a non-text value (number, null, object) gives the fallback.
QString textOf(const QJsonObject& o, const char* key, const QString& otherwise = QString())
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : otherwise;
}

// Strips every leading and trailing "/", e.g. "//a/b//" gives "a/b" and "///" gives "".
QString trimSlashes(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u'/')
        ++begin;
    while (end > begin && text[end - 1] == u'/')
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

std::optional<TeamInvitePayload> parseTeamInvite(const QString& text)
{
    const std::optional<QString> token = extractTeamInvite(text);
    if (!token)
        return std::nullopt;
    // Everything after the first dot, i.e. after "PXT1.".
    QByteArray payload = token->mid(token->indexOf(u'.') + 1).toLatin1();
    // Turns base64url into standard base64 and pads it to a multiple of 4, e.g. 14 characters get
    // two "=".
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    TeamInvitePayload p;
    p.url = trimSlashes(textOf(o, "url").trimmed());
    p.token = textOf(o, "token").trimmed();
    // A missing project becomes "inbox", and so does one that cleans to "", "." or "..".
    p.project = cleanProjectName(textOf(o, "project", QStringLiteral("inbox")).trimmed());
    p.name = textOf(o, "name").trimmed();
    p.role = textOf(o, "role", QStringLiteral("member")).trimmed();
    // A role given as blank text also falls back to "member".
    if (p.role.isEmpty())
        p.role = QStringLiteral("member");
    const bool web = p.url.startsWith(QLatin1String("http://")) || p.url.startsWith(QLatin1String("https://"));
    if (!web || p.token.isEmpty())
        return std::nullopt;
    return p;
}
