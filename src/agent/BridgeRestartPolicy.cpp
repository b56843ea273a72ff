/*
 * Sliding one-minute window: with exits at 0, 10, 20, 30 and 40 s, a sixth at 50 s finds five
 * earlier ones and is refused, though it is still recorded.
 */
#include "agent/BridgeRestartPolicy.h"

bool recordBridgeExit(QList<qint64>& exitTimes, qint64 nowMs)
{
    constexpr qint64 window = 60000;
    exitTimes.removeIf([nowMs](qint64 t) { return nowMs - t > window; });
    const qsizetype earlier = exitTimes.size();
    exitTimes.append(nowMs);
    return earlier < 5;
}
