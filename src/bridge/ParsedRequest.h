#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// One request as the bridge reads it off a connection.
struct ParsedRequest {
    QString method;                 // first token of the request line, case kept
    QString path;                   // target up to its first "?", not decoded
    QHash<QString, QString> query;  // decoded pairs after the "?"
    QByteArray body;                // every byte after the blank line, possibly more than Content-Length
    std::optional<QString> origin;  // first Origin header, trimmed of spaces and tabs
    std::optional<QString> host;    // first Host header, trimmed; checked against our own address
    std::optional<QString> fetchSite;  // first Sec-Fetch-Site header, trimmed: where a browser says it came from
};
