// The relay plan: whatever the bytes, nothing under /api/desktop and no target an upstream could read
// differently is ever relayed, and what is relayed is a prefix of what came in.
#include "FuzzSupport.h"
#include "bridge/ForwardPlan.h"
#include "bridge/HttpParse.h"
#include <cstdint>

namespace {
QByteArrayView targetOf(const QByteArray& request)
{
    const qsizetype lineEnd = request.indexOf("\r\n");
    return requestLineWords(QByteArrayView(request.constData(), lineEnd < 0 ? request.size() : lineEnd)).target;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using Plan = BridgeServer::ForwardPlan;
    const Plan plan = bridgeForwardPlan(buffer, true);
    FUZZ_CHECK(bridgeForwardPlan(buffer, false).kind == Plan::Local);
    if (plan.kind != Plan::Forward)
        return 0;
    FUZZ_CHECK(buffer.startsWith(plan.bytes));
    const QByteArrayView target = targetOf(plan.bytes);
    const qsizetype q = target.indexOf('?');
    const QByteArrayView path = q < 0 ? target : target.first(q);
    FUZZ_CHECK(bridgeIsForwardPath(path));
    const QByteArray folded = path.toByteArray().toLower();
    FUZZ_CHECK(!(folded == "/api/desktop" || folded.startsWith("/api/desktop/")));
    for (char c : target) {
        const auto b = static_cast<unsigned char>(c);
        FUZZ_CHECK(b > 0x20 && b < 0x7F && b != '#');
    }
    // Later chunks only add body bytes: the verdict on the same header stays.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    const ForwardHeader verdict = forwardHeaderVerdict(buffer, headerEnd);
    FUZZ_CHECK(forwardPlanWith(buffer + "extra", verdict).kind != Plan::BadRequest);
    return 0;
}
