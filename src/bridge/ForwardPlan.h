#pragma once
// The relay plan: what to do with the bytes received so far on a connection whose path may belong to the
// internal bridge. Works on bytes only; no I/O.
#include "bridge/BridgeServer.h"
#include <QByteArray>
#include <optional>

// The verdict on a complete header. It cannot change once the header is complete, so the receive loop keeps
// it and only the body rules run again for later chunks.
struct ForwardHeader {
    // Local, BadRequest, NotImplemented or TooLarge decide on their own; Forward means the body rules follow.
    BridgeServer::ForwardPlan::Kind kind = BridgeServer::ForwardPlan::Local;
    qsizetype bodyStart = 0;                 // first byte after the blank line
    std::optional<qint64> contentLength;     // the declared body, when the header has one
};

// "/app", "/app/..." or "/api/...": served by the internal bridge. Case-sensitive, not decoded.
bool bridgeIsForwardPath(QByteArrayView path);
// A relayed path that an upstream could read differently from us: any "%" escape, "\", "//", a "." or ".."
// segment, or ";".
bool bridgeForwardPathCanonical(QByteArrayView path);
// The verdict on the header that ends at `headerEnd` (the offset of CR LF CR LF in `buffer`).
ForwardHeader forwardHeaderVerdict(const QByteArray& buffer, qsizetype headerEnd);
// The plan for `buffer` given its header's verdict.
BridgeServer::ForwardPlan forwardPlanWith(const QByteArray& buffer, const ForwardHeader& header);
// The whole plan from scratch, for a buffer and the relay switch.
BridgeServer::ForwardPlan bridgeForwardPlan(const QByteArray& buffer, bool enabled);
