#include "platform/linux/TesseractBands.h"
#include <algorithm>

QList<TessBand> tessBands(int height, int count, int overlap, int minCore)
{
    QList<TessBand> bands;
    if (height <= 0)
        return bands;
    count = std::max(1, std::min(count, height / std::max(minCore, 1)));
    for (int i = 0; i < count; ++i) {
        TessBand b;
        b.coreTop = int(qint64(height) * i / count);
        b.coreBottom = int(qint64(height) * (i + 1) / count);
        b.top = std::max(0, b.coreTop - overlap);
        b.bottom = std::min(height, b.coreBottom + overlap);
        bands << b;
    }
    return bands;
}
