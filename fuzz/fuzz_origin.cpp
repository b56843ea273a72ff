// The origin and Host parsers: a canonical origin is safe to repeat in a header and stays as it is when
// normalised again; nothing panics on any text.
#include "FuzzSupport.h"
#include "bridge/BridgeOrigin.h"
#include "bridge/BridgeServer.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzHome();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto origin = bridgeNormalizeOrigin(text)) {
        FUZZ_CHECK(bridgeHeaderSafe(*origin));
        FUZZ_CHECK(bridgeNormalizeOrigin(*origin) == origin);
        FUZZ_CHECK(origin->startsWith(QLatin1String("http://")) || origin->startsWith(QLatin1String("https://"))
                   || origin->startsWith(QLatin1String("chrome-extension://")));
    }
    bridgeExtensionIdOK(text);
    bridgeHostAllowed(text, 8763);
    const OriginDecision decision = bridgeClassifyOrigin(text);
    if (decision.echo)
        FUZZ_CHECK(decision.allow && *decision.echo == text);
    BridgeServer::urlDecode(text);
    return 0;
}
