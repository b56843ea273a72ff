/*
 * Splits an absolute address into scheme, host and optional port by plain text scanning, so every
 * part keeps its written case and spelling. The whole address is first rejected for whitespace,
 * control characters or the listed punctuation. Then the scheme is checked, and the authority is
 * cut off before the first '/', '?' or '#' and stripped of userinfo. Host and port are split with
 * separate rules for bracketed IPv6 literals and plain hosts.
 */
#include "agent/OriginSplitter.h"
#include <algorithm>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Scheme grammar is a letter followed by letters, digits, '+', '-' or '.'; "1http" and an empty
// text fail.
bool isSchemeText(QStringView s)
{
    if (s.isEmpty() || !isAsciiLetter(s.front()))
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
    });
}

// Characters no address may hold as written.
bool hasForbiddenCharacter(const QString& s)
{
    for (const QChar c : s) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return true;
        if (QStringView(u"<>\"{}|\\^`").contains(c))
            return true;
    }
    return false;
}

} // namespace

std::optional<AddressOrigin> splitOrigin(const QString& address)
{
    if (hasForbiddenCharacter(address))
        return std::nullopt;
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    // colon <= 0 rejects both a missing colon (-1) and a leading one such as ":x".
    if (colon <= 0 || !isSchemeText(QStringView(address).left(colon)))
        return std::nullopt;
    if (!QStringView(address).mid(colon + 1).startsWith(u"//"))
        return std::nullopt;
    const qsizetype start = colon + 3;
    qsizetype end = address.size();
    for (const char16_t stop : {u'/', u'?', u'#'}) {
        const qsizetype at = address.indexOf(QChar(stop), start);
        if (at != -1 && at < end)
            end = at;
    }
    QString authority = address.mid(start, end - start);
    // The last '@' is used, so "u@v@host" leaves "host".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at != -1)
        authority = authority.mid(at + 1);

    AddressOrigin origin;
    origin.scheme = address.left(colon);
    QString portText;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close == -1)
            return std::nullopt;
        origin.host = authority.left(close + 1);
        const QString rest = authority.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
        // A host of two characters or fewer can only be "[]", an empty literal.
        if (origin.host.size() <= 2)
            return std::nullopt;
    } else {
        // The first ':' splits host from port, so an unbracketed "a:1:2" gets port text "1:2",
        // which the digit check then rejects.
        const qsizetype portColon = authority.indexOf(QLatin1Char(':'));
        if (portColon == -1) {
            origin.host = authority;
        } else {
            origin.host = authority.left(portColon);
            portText = authority.mid(portColon + 1);
        }
        // Brackets outside a leading literal, as in "a[b" or "a]:1", make the address unusable.
        if (origin.host.contains(QLatin1Char('[')) || origin.host.contains(QLatin1Char(']')))
            return std::nullopt;
    }
    if (origin.host.isEmpty())
        return std::nullopt;
    if (!portText.isEmpty()) {
        // An empty port ("host:") names none; anything else must be a port number.
        bool ok = false;
        const uint port = portText.toUInt(&ok, 10);
        // The digit check keeps out anything but 0-9, whatever toUInt would make of it; "8080"
        // gives 8080, while "99999" fails the range check.
        const bool digitsOnly = std::all_of(portText.begin(), portText.end(), isAsciiDigit);
        if (!ok || !digitsOnly || port > 65535)
            return std::nullopt;
        origin.port = int(port);
    }
    return origin;
}
