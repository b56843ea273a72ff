/*
 * Decides which browser origins and Host headers the local bridge accepts. Origins are normalized
 * to scheme, lowercase host and optional port. The allowed set is rebuilt on each call from the
 * extension id, taken from the environment first and then ~/.quillfen/config.json, plus the keys
 * of "bindings" in ~/.quillfen/projects.json. bridgeClassifyOrigin lets a missing origin pass and
 * requires a present one to normalize to a member of that set.
 */
#include "bridge/BridgeOrigin.h"
#include "core/OwnJsonFile.h"
#include "core/Env.h"
#include "core/JsonFile.h"
#include <QDir>
#include <QUrl>

namespace {
const QString kExtensionScheme = QStringLiteral("chrome-extension://");

// The account's home directory, not the program's home folder.
QString userDotFile(const QString& name)
{
    return QDir::homePath() + QStringLiteral("/.quillfen/") + name;
}
} // namespace

bool bridgeHeaderSafe(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        // Refuses CR, LF and NUL, which could break a header line, and commas, which would turn a
        // header value into a list.
        if (c == u'\r' || c == u'\n' || c == u'\0' || c == u',')
            return false;
    }
    return true;
}

bool bridgeExtensionIdOK(const QString& text)
{
    // Needs exactly 32 characters, each a lowercase letter from a to p; uppercase letters and
    // digits fail.
    if (text.size() != 32)
        return false;
    for (QChar c : text) {
        if (c < u'a' || c > u'p')
            return false;
    }
    return true;
}

std::optional<QString> bridgeExtensionId()
{
    // A malformed id in the environment is ignored and the config file is tried next.
    if (auto env = quillfenEnv(QStringLiteral("EXTENSION_ID")); env && bridgeExtensionIdOK(*env))
        return env;
    if (auto config = readOwnJsonFile(userDotFile(QStringLiteral("config.json")))) {
        const QJsonValue id = config->value(QStringLiteral("extension_id"));
        if (id.isString() && bridgeExtensionIdOK(id.toString()))
            return id.toString();
    }
    return std::nullopt;
}

std::optional<QString> bridgeNormalizeOrigin(const QString& text)
{
    const QString t = text.trimmed();
    if (!bridgeHeaderSafe(t))
        return std::nullopt;
    // Spaces, "@" and backslashes are refused before parsing, as are the literal origins "null"
    // and "*".
    if (t.contains(u' ') || t.contains(u'@') || t.contains(u'\\'))
        return std::nullopt;
    if (t == QLatin1String("null") || t == QLatin1String("*"))
        return std::nullopt;
    if (t.startsWith(kExtensionScheme)) {
        QString rest = t.mid(kExtensionScheme.size());
        // One trailing slash is allowed and dropped, so an extension origin ending in "/"
        // normalizes to the same text without it.
        if (rest.endsWith(u'/'))
            rest.chop(1);
        if (bridgeExtensionIdOK(rest))
            return kExtensionScheme + rest;
        return std::nullopt;
    }
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return std::nullopt;
    if (!url.userInfo().isEmpty())  // an empty user part needs "@", refused above
        return std::nullopt;
    if (!url.query().isEmpty() || !url.fragment().isEmpty())
        return std::nullopt;
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // QUrl hands back an IPv6 literal without its brackets; put them back so the origin reads as sent.
    QString result = scheme + QStringLiteral("://") + (host.contains(u':') ? u'[' + host + u']' : host);
    // port() is -1 when no port was written, so such an origin gets no suffix.
    if (url.port() >= 0)
        result += u':' + QString::number(url.port());
    return result;
}

QSet<QString> bridgeAllowOrigins()
{
    QSet<QString> allowed;
    if (auto id = bridgeExtensionId())
        allowed.insert(kExtensionScheme + *id);
    // The files are reread on every call, so edits take effect on the next call.
    if (auto projects = readOwnJsonFile(userDotFile(QStringLiteral("projects.json")))) {
        const QJsonValue bindings = projects->value(QStringLiteral("bindings"));
        if (bindings.isObject()) {
            const QJsonObject map = bindings.toObject();
            for (auto it = map.begin(); it != map.end(); ++it) {
                auto origin = bridgeNormalizeOrigin(it.key());
                // Binding keys that normalize to an extension origin are skipped; only web origins
                // come from projects.json.
                if (origin && (origin->startsWith(QLatin1String("http://")) || origin->startsWith(QLatin1String("https://"))))
                    allowed.insert(*origin);
            }
        }
    }
    return allowed;
}

OriginDecision bridgeClassifyOrigin(const std::optional<QString>& origin)
{
    // No origin is allowed with an empty second member, and an allowed origin is returned as
    // received rather than in its normalized form.
    if (!origin)
        return {true, std::nullopt};
    const auto normalized = bridgeNormalizeOrigin(*origin);
    if (!normalized || !bridgeAllowOrigins().contains(*normalized))
        return {false, std::nullopt};
    return {true, origin};
}

bool bridgeHostAllowed(const std::optional<QString>& host, quint16 port)
{
    if (!host)
        return true;
    const QString h = host->toLower();
    // Host matching ignores case and needs the bridge's port. For port 8080, "LOCALHOST:8080"
    // passes, while a bare "localhost" passes only when the port is 80. A missing Host passes.
    const QString suffix = u':' + QString::number(port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        const QString n = QString::fromLatin1(name);
        if (h == n + suffix || (port == 80 && h == n))
            return true;
    }
    return false;
}
