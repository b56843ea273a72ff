// Relayed targets an upstream could read differently from us never reach it.
#include "RelayCases.h"
#include "bridge/ForwardPlan.h"
#include <gtest/gtest.h>

namespace {
using Plan = BridgeServer::ForwardPlan;

QByteArray get(const QByteArray& target, const QByteArray& headers = {})
{
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}
} // namespace

TEST(RelayTarget, ControlSpaceHighAndFragmentBytesAreRefused)
{
    // Each byte after the blocked path would let a common upstream stop reading the path there.
    const QByteArray suffixes[] = {"\t", "\v", "\f", "\x1c", "\x1d", "\x1e", "\x1f", "\x7f", "\x85", "\xa0",
                                   "\xc2\x85", "\xc2\xa0", "#", "#x", "\x01"};
    for (const QByteArray& tail : suffixes) {
        for (const QByteArray& path : {QByteArray("/api/desktop"), QByteArray("/api/desktop/x"),
                                       QByteArray("/api/notes")}) {
            EXPECT_EQ(bridgeForwardPlan(get(path + tail), true).kind, Plan::BadRequest)
                << (path + tail).toHex().toStdString();
        }
        EXPECT_EQ(bridgeForwardPlan(get("/api/notes?q=" + tail), true).kind, Plan::BadRequest)
            << "in the query: " << tail.toHex().toStdString();
    }
    // Plain printable targets still pass; the block itself still answers 501.
    EXPECT_EQ(bridgeForwardPlan(get("/api/notes?q=a~b!$&'()*+,=:@"), true).kind, Plan::Forward);
    EXPECT_EQ(bridgeForwardPlan(get("/api/desktop"), true).kind, Plan::NotImplemented);
    // Local paths are not the relay's business: they still go to the local routes.
    EXPECT_EQ(bridgeForwardPlan(get("/ping\t"), true).kind, Plan::Local);
}

TEST(RelayTarget, CrossSiteRequestsWithoutAnOriginAreNotRelayed)
{
    FakeUpstream upstream;
    LogSink sink;
    BridgeServer::Options o = testOptions(&sink);
    o.relayPort = upstream.port();
    o.forwardTimeout = std::chrono::milliseconds(60000);
    BridgeServer server(o);
    server.start();
    ASSERT_TRUE(server.isRunning());
    // A hostile page's image or script tag sends no Origin; the browser's Sec-Fetch-Site still tells.
    const RelayCase cases[] = {
        {"Sec-Fetch-Site: cross-site\r\n", false},
        {"Sec-Fetch-Site: same-site\r\n", false},
        {"sec-fetch-site:  Cross-Site \r\n", false},
        {"Sec-Fetch-Site: same-origin\r\n", true},
        {"Sec-Fetch-Site: none\r\n", true},
        {"", true},
    };
    expectRelayedOrRefused(server.port(), upstream, cases);
}
