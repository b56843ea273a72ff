// The request parser and the receive loop's framing: any bytes, whole or in pieces, give a consistent answer.
#include "FuzzSupport.h"
#include "bridge/BridgeServer.h"
#include "bridge/HttpParse.h"
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray buffer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const HttpParse whole = parseHttp(buffer);
    const auto parsed = BridgeServer::parseHttpRequest(buffer);
    FUZZ_CHECK(parsed.has_value() == (whole.state == HttpParse::Complete));
    if (whole.state == HttpParse::NeedBody)
        FUZZ_CHECK(whole.needBytes > buffer.size());
    if (parsed) {
        FUZZ_CHECK(!parsed->path.contains(u'?'));
        FUZZ_CHECK(buffer.endsWith(parsed->body));
    }
    // The receive loop parses again from a known header end once more bytes came; it must agree.
    if (whole.headerEnd >= 0) {
        const HttpParse again = parseHttp(buffer, whole.headerEnd);
        FUZZ_CHECK(again.state == whole.state);
    }
    return 0;
}
