#include "bridge/ForwardPlan.h"
#include "bridge/HttpParse.h"
#include <limits>

namespace {
using Plan = BridgeServer::ForwardPlan;

// Every LF directly after a CR and every CR directly before an LF.
bool lineEndsPaired(QByteArrayView header)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header[i] == '\n' && (i == 0 || header[i - 1] != '\r'))
            return false;
        if (header[i] == '\r' && (i + 1 == header.size() || header[i + 1] != '\n'))
            return false;
    }
    return true;
}

// No control byte, space, byte outside ASCII or fragment mark: an upstream may cut the path at any of them and
// so see "/api/desktop" where we saw something else.
bool relayTargetPlain(QByteArrayView target)
{
    for (char ch : target) {
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 0x20 || b >= 0x7F || b == '#')
            return false;
    }
    return true;
}

bool nameIs(QByteArrayView name, QByteArrayView lowerName)
{
    if (name.size() != lowerName.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerName[i])
            return false;
    }
    return true;
}

// Plain ASCII digits that fit a signed 64-bit integer.
std::optional<qint64> plainDigits(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}
} // namespace

bool bridgeIsForwardPath(QByteArrayView path)
{
    return path == "/app" || path.startsWith("/app/") || path.startsWith("/api/");
}

bool BridgeServer::isForwardPath(const QString& path)
{
    return bridgeIsForwardPath(path.toUtf8());
}

bool bridgeForwardPathCanonical(QByteArrayView path)
{
    // Any escape: an upstream that decodes it would see another path than the one judged here.
    if (path.contains('%') || path.contains('\\') || path.contains("//") || path.contains(';'))
        return false;
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView segment = path.sliced(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        start = end + 1;
    }
    return true;
}

ForwardHeader forwardHeaderVerdict(const QByteArray& buffer, qsizetype headerEnd)
{
    ForwardHeader verdict;
    verdict.bodyStart = headerEnd + 4;
    const QByteArrayView header(buffer.constData(), headerEnd);
    qsizetype lineEnd = header.indexOf("\r\n");
    if (lineEnd < 0)
        lineEnd = header.size();

    // Only the first line is looked at for the many requests that stay local.
    const QByteArrayView target = requestLineWords(header.first(lineEnd)).target;
    if (target.isEmpty())
        return verdict;
    qsizetype q = target.indexOf('?');
    const QByteArrayView path = q < 0 ? target : target.first(q);
    if (!bridgeIsForwardPath(path))
        return verdict;

    verdict.kind = Plan::BadRequest;
    if (!lineEndsPaired(header) || !relayTargetPlain(target))
        return verdict;

    int lengthLines = 0;
    bool transferEncoding = false;
    QByteArrayView lengthValue;
    forEachHeaderField(header, lineEnd, [&](QByteArrayView name, QByteArrayView value) {
        if (nameIs(name, "content-length")) {
            ++lengthLines;
            lengthValue = value;
        } else if (nameIs(name, "transfer-encoding")) {
            transferEncoding = true;
        }
    });
    if (transferEncoding || lengthLines >= 2)
        return verdict;
    // Paths an upstream might normalise could slip past the block below; they are refused instead.
    if (!bridgeForwardPathCanonical(path))
        return verdict;
    // The block holds for every letter case, since an upstream may route without regard to case.
    const QByteArray folded = path.toByteArray().toLower();
    if (folded == "/api/desktop" || folded.startsWith("/api/desktop/")) {
        verdict.kind = Plan::NotImplemented;
        return verdict;
    }
    if (lengthLines == 1) {
        const auto length = plainDigits(lengthValue);
        if (!length)
            return verdict;
        if (*length > BridgeServer::forwardMaxBody) {
            verdict.kind = Plan::TooLarge;
            return verdict;
        }
        verdict.contentLength = length;
    }
    verdict.kind = Plan::Forward;
    return verdict;
}

BridgeServer::ForwardPlan forwardPlanWith(const QByteArray& buffer, const ForwardHeader& header)
{
    if (header.kind != Plan::Forward)
        return Plan{header.kind, {}};
    if (!header.contentLength) {
        if (buffer.size() - header.bodyStart > BridgeServer::forwardMaxBody)
            return Plan{Plan::TooLarge, {}};
        return Plan{Plan::Forward, buffer};
    }
    const qsizetype total = header.bodyStart + static_cast<qsizetype>(*header.contentLength);
    if (buffer.size() < total)
        return Plan{Plan::NeedMore, {}};
    return Plan{Plan::Forward, buffer.left(total)};
}

BridgeServer::ForwardPlan bridgeForwardPlan(const QByteArray& buffer, bool enabled)
{
    if (!enabled)
        return Plan{Plan::Local, {}};
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return Plan{Plan::Local, {}};
    return forwardPlanWith(buffer, forwardHeaderVerdict(buffer, headerEnd));
}
