#pragma once
// Relayed GETs of /app/ whose header lines either let them through to the upstream or have them refused.
#include "BridgeTestServer.h"
#include "fakes/FakeUpstream.h"
#include <gtest/gtest.h>
#include <span>
#include <utility>

using RelayCase = std::pair<QByteArray, bool>;   // header lines, and whether the request is relayed

// Each case's request is answered by the upstream or refused with 403, and only the relayed ones reached it.
inline void expectRelayedOrRefused(quint16 port, FakeUpstream& upstream, std::span<const RelayCase> cases)
{
    const QByteArray refused = BridgeServer::plain(403, "forbidden", std::nullopt);
    int relayed = 0;
    for (const auto& [headers, allowed] : cases) {
        const QByteArray answer = exchange(port, "GET /app/ HTTP/1.1\r\n" + headers + "\r\n");
        if (allowed) {
            ++relayed;
            EXPECT_TRUE(answer.endsWith("up")) << headers.toStdString();
        } else {
            EXPECT_EQ(answer, refused) << headers.toStdString();
        }
    }
    EXPECT_EQ(upstream.requests().size(), relayed);
}
