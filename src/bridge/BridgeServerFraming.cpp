// Request parsing and the exact bytes of the bridge's fixed-form answers.
#include "bridge/BridgeOrigin.h"
#include "bridge/BridgeServer.h"
#include "bridge/BridgeSupport.h"
#include "bridge/HttpParse.h"
#include <QJsonDocument>
#include <QStringDecoder>
#include <limits>

namespace {
// Splits once at `sep` after skipping leading separators: name up to the next one, value after it.
bool splitOnce(const QString& piece, QChar sep, QString* name, QString* value)
{
    // Example: "==a=b" gives name "a" and value "b", while "a=b=c" gives value "b=c". "a=" and
    // "=b" fail, because neither part may be empty.
    qsizetype start = 0;
    while (start < piece.size() && piece[start] == sep)
        ++start;
    const qsizetype at = piece.indexOf(sep, start);
    if (at < 0)
        return false;
    *name = piece.mid(start, at - start);
    *value = piece.mid(at + 1);
    return !name->isEmpty() && !value->isEmpty();
}

void appendCorsLines(QByteArray& out, const std::optional<QString>& echo)
{
    // Without an acceptable echo no CORS lines are written, so a browser will not expose the
    // answer to the page.
    if (!echo || !bridgeHeaderSafe(*echo))
        return;
    out += "Access-Control-Allow-Origin: " + echo->toUtf8() + "\r\n";
    out += "Vary: Origin\r\n";
    out += "Access-Control-Allow-Private-Network: true\r\n";
}

QString reasonFor(int status)
{
    switch (status) {
    case 200: return QStringLiteral("OK");
    case 204: return QStringLiteral("No Content");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 503: return QStringLiteral("Service Unavailable");
    default: return QStringLiteral("Error");
    }
}
} // namespace

// Works on the bytes: CR, LF, space and the separators are ASCII and never part of a multi-byte sequence, so
// splitting before decoding gives the same pieces as decoding the whole header first, and only the pieces
// that matter are decoded.
HttpParse parseHttp(const QByteArray& buffer, qsizetype headerEnd)
{
    HttpParse result;
    // A negative headerEnd means the caller did not know it, so the separator is searched for
    // here.
    result.headerEnd = headerEnd >= 0 ? headerEnd : buffer.indexOf("\r\n\r\n");
    if (result.headerEnd < 0)
        return result;
    // The header view stops before the blank-line separator, and the request line ends at the
    // first CRLF.
    const QByteArrayView header(buffer.constData(), result.headerEnd);
    qsizetype lineEnd = header.indexOf("\r\n");
    if (lineEnd < 0)
        lineEnd = header.size();

    const RequestLineWords words = requestLineWords(header.first(lineEnd));
    // A request line with fewer than two words (method and target) is Malformed.
    if (words.count < 2) {
        result.state = HttpParse::Malformed;
        return result;
    }
    ParsedRequest& req = result.request;
    req.method = QString::fromUtf8(words.method);
    const QString target = QString::fromUtf8(words.target);
    // The path ends at the first '?'. Each '&'-separated piece must have a non-empty name and
    // value, or it is dropped. Both parts are percent-decoded.
    const qsizetype q = target.indexOf(u'?');
    req.path = q < 0 ? target : target.left(q);
    if (q >= 0) {
        for (const QString& piece : target.mid(q + 1).split(u'&', Qt::SkipEmptyParts)) {
            QString key, value;
            if (splitOnce(piece, u'=', &key, &value))
                req.query.insert(BridgeServer::urlDecode(key), BridgeServer::urlDecode(value));
        }
    }

    qint64 contentLength = 0;
    // Content-Length is taken from the last such field, and an unparsable value counts as 0.
    // Origin, Host and Sec-Fetch-Site keep their first occurrence.
    forEachHeaderField(header, lineEnd, [&](QByteArrayView name, QByteArrayView value) {
        while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
            value = value.sliced(1);
        while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
            value.chop(1);
        // Names are compared in ASCII lower case; a name with any other letter matches none of these.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = parseStrictInteger(QString::fromUtf8(value)).value_or(0);
        else if (!req.origin && name.compare("origin", Qt::CaseInsensitive) == 0)
            req.origin = QString::fromUtf8(value);
        else if (!req.host && name.compare("host", Qt::CaseInsensitive) == 0)
            req.host = QString::fromUtf8(value);
        else if (!req.fetchSite && name.compare("sec-fetch-site", Qt::CaseInsensitive) == 0)
            req.fetchSite = QString::fromUtf8(value);
    });
    const qsizetype bodyStart = result.headerEnd + 4;
    const qint64 have = buffer.size() - bodyStart;
    // Example: headerEnd 100 puts the body at 104. With Content-Length 50 and a 120-byte buffer,
    // have is 16, so needBytes becomes 154.
    if (have < contentLength) {
        result.state = HttpParse::NeedBody;
        // A declared length near the integer limit must not wrap around into a small or negative total.
        const qint64 room = std::numeric_limits<qint64>::max() - bodyStart;
        result.needBytes = contentLength > room ? std::numeric_limits<qint64>::max() : bodyStart + contentLength;
        return result;
    }
    // The body is everything after the separator, including any bytes beyond the declared length.
    req.body = buffer.mid(bodyStart);
    result.state = HttpParse::Complete;
    return result;
}

std::optional<ParsedRequest> BridgeServer::parseHttpRequest(const QByteArray& buffer)
{
    HttpParse parsed = parseHttp(buffer);
    if (parsed.state != HttpParse::Complete)
        return std::nullopt;
    return std::move(parsed.request);
}

QString BridgeServer::urlDecode(const QString& text)
{
    QString spaced = text;
    // '+' becomes a space before percent decoding, so "%2B" still yields a literal plus.
    spaced.replace(u'+', u' ');
    const QByteArray in = spaced.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A '%' needs two more characters after it; a shorter tail counts as malformed.
        const int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = i + 2 < in.size() ? hexValue(in[i + 2]) : -1;
        // Any malformed escape returns the input unchanged, not a partly decoded string.
        if (hi < 0 || lo < 0)
            return text;
        // Example: "%C3%A9" gives the bytes C3 A9, which decode below to "é".
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(out);
    // Bytes that are not valid UTF-8 also return the original text.
    if (decoder.hasError())
        return text;
    return decoded;
}

QByteArray BridgeServer::head(int status, const QString& reason, const QString& contentType, qint64 length,
                              const std::optional<QString>& echo)
{
    QByteArray out;
    out.reserve(256);
    // Every answer closes the connection and gives an exact Content-Length, so the client reads
    // the body to that length.
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toUtf8() + "\r\n";
    out += "Content-Type: " + contentType.toUtf8() + "\r\n";
    appendCorsLines(out, echo);
    out += "Connection: close\r\n";
    out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    out += "\r\n";
    return out;
}

QByteArray BridgeServer::plain(int status, const QString& text, const std::optional<QString>& echo)
{
    const QByteArray body = text.toUtf8();
    return head(status, reasonFor(status), QStringLiteral("text/plain; charset=utf-8"), body.size(), echo) + body;
}

QByteArray BridgeServer::json(const QJsonObject& object, const std::optional<QString>& echo)
{
    QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (body.isEmpty())
        body = QByteArrayLiteral("{}");
    return head(200, QStringLiteral("OK"), QStringLiteral("application/json; charset=utf-8"), body.size(), echo)
        + body;
}

QByteArray BridgeServer::forwardStatus(int status, const QString& text)
{
    const QByteArray body = text.toUtf8();
    QByteArray out;
    // The status text doubles as the reason phrase and the body, and no CORS lines are sent.
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + body + "\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    out += "\r\n";
    return out + body;
}

QByteArray BridgeServer::preflight(const std::optional<QString>& echo)
{
    QByteArray out;
    out += "HTTP/1.1 204 No Content\r\n";
    out += "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n";
    out += "Access-Control-Allow-Headers: Content-Type\r\n";
    // Max-Age lets a browser reuse this preflight for a day without asking again.
    out += "Access-Control-Max-Age: 86400\r\n";
    appendCorsLines(out, echo);
    out += "Content-Length: 0\r\n";
    out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

QByteArray BridgeServer::eventStreamHead(const std::optional<QString>& echo)
{
    QByteArray out;
    out += "HTTP/1.1 200 OK\r\n";
    out += "Content-Type: text/event-stream; charset=utf-8\r\n";
    out += "Cache-Control: no-cache\r\n";
    appendCorsLines(out, echo);
    // No Content-Length is sent: the connection stays open, and frames are appended to it for as
    // long as the stream lives.
    out += "Connection: keep-alive\r\n";
    out += "\r\n";
    return out;
}
