#include "platform/linux/TesseractBands.h"
#include <algorithm>
#include <cmath>

QList<TessBand> tessScreenBands(int height, int workers, int tile)
{
    QList<TessBand> bands;
    tile = std::max(tile, 1);
    workers = std::max(workers, 1);
    if (height <= 0)
        return bands;
    const int tiles = (height + tile - 1) / tile;
    const int perWorker = std::max(1, int(std::lround(double(tiles) / (double(kTessBandTiles) * workers))));
    // Never bands shorter than kTessMinBandTiles: short crops lose text the whole page gives.
    const int count = std::max(1, std::min(workers * perWorker, tiles / kTessMinBandTiles));
    const int overlap = 3 * tile;
    for (int i = 0; i < count; ++i) {
        TessBand b;
        b.coreTop = std::min(height, int(qint64(tiles) * i / count) * tile);
        b.coreBottom = i + 1 == count ? height : std::min(height, int(qint64(tiles) * (i + 1) / count) * tile);
        b.top = std::max(0, b.coreTop - overlap);
        b.bottom = std::min(height, b.coreBottom + overlap);
        bands << b;
    }
    return bands;
}
