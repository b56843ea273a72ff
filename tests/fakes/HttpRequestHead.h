#pragma once
// The head of one HTTP request as the loopback fakes record it.
#include <QByteArray>
#include <QHash>
#include <QList>

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    QByteArray body;
};

// Request line and header fields, without the blank line that ends them.
inline FakeHttpRequest parseHttpHead(const QByteArray& head)
{
    FakeHttpRequest r;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return r;
}
