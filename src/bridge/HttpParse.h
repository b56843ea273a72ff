#pragma once
#include "bridge/ParsedRequest.h"
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The request parser with its reason for giving no request, so that the receive loop can wait for the body
// without parsing the whole buffer again after every chunk.
struct HttpParse {
    enum State { NeedHeader, Malformed, NeedBody, Complete };
    State state = NeedHeader;
    qsizetype headerEnd = -1;   // offset of the blank line's CR LF CR LF
    qsizetype needBytes = 0;    // NeedBody: total buffer size that completes the request
    ParsedRequest request;      // Complete only
};

HttpParse parseHttp(const QByteArray& buffer, qsizetype headerEnd = -1);

// Calls field(name, rawValue) for each header line after the request line (which ends at firstLineEnd). Leading
// colons are skipped; lines without a colon, with an empty name or with nothing after the colon are passed over.
// The raw value is everything after the first colon, untrimmed.
template <typename Field>
void forEachHeaderField(QByteArrayView header, qsizetype firstLineEnd, Field field)
{
    for (qsizetype pos = firstLineEnd + 2; pos < header.size();) {
        qsizetype next = header.indexOf("\r\n", pos);
        if (next < 0)
            next = header.size();
        const QByteArrayView line = header.sliced(pos, next - pos);
        pos = next + 2;
        qsizetype start = 0;
        while (start < line.size() && line[start] == ':')
            ++start;
        const qsizetype colon = line.indexOf(':', start);
        if (colon < 0 || colon == start || colon + 1 == line.size())
            continue;
        field(line.sliced(start, colon - start), line.sliced(colon + 1));
    }
}

// The first two space-separated words of a request line: its method and its target, as both the parser and
// the relay see them. count says how many were there (0 to 2); the missing ones are empty.
struct RequestLineWords {
    QByteArrayView method;
    QByteArrayView target;
    int count = 0;
};
inline RequestLineWords requestLineWords(QByteArrayView line)
{
    RequestLineWords words;
    for (qsizetype i = 0; i < line.size() && words.count < 2;) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        qsizetype j = line.indexOf(' ', i);
        if (j < 0)
            j = line.size();
        (words.count++ == 0 ? words.method : words.target) = line.sliced(i, j - i);
        i = j;
    }
    return words;
}
