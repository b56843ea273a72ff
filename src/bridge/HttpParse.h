#pragma once
#include "bridge/ParsedRequest.h"
#include <QByteArray>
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
