#include "platform/linux/TesseractPrep.h"
#include <algorithm>
#include <vector>

namespace {
bool onBoundary(const std::vector<char>& invert, int tx, int ty, int c, int r)
{
    const char self = invert[size_t(r) * tx + c];
    for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, ty - 1); ++rr)
        for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, tx - 1); ++cc)
            if (invert[size_t(rr) * tx + cc] != self)
                return true;
    return false;
}

void clearSolidStrips(QImage& grey, QRect tile)
{
    constexpr int dark = 128;
    const int need = tile.width() * 9 / 10, needRows = tile.height() * 9 / 10;
    std::vector<int> darkInColumn(size_t(tile.width()), 0);
    std::vector<char> solidRow(size_t(tile.height()), 0);
    for (int y = 0; y < tile.height(); ++y) {
        const uchar* row = grey.constScanLine(tile.top() + y) + tile.left();
        int n = 0;
        for (int x = 0; x < tile.width(); ++x)
            if (row[x] < dark) {
                ++n;
                ++darkInColumn[size_t(x)];
            }
        solidRow[size_t(y)] = n >= need;
    }
    for (int y = 0; y < tile.height(); ++y) {
        uchar* row = grey.scanLine(tile.top() + y) + tile.left();
        for (int x = 0; x < tile.width(); ++x)
            if (solidRow[size_t(y)] || darkInColumn[size_t(x)] >= needRows)
                row[x] = 255;
    }
}
} // namespace

TessPrepOptions tessPrepOptionsFor(QSize imageSize)
{
    TessPrepOptions o;
    if (imageSize.height() > 1400)
        o.tile = 32;
    return o;
}

QImage tessPrepare(const QImage& image, TessPrepOptions o)
{
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || o.tile <= 0)
        return grey;
    const int w = grey.width(), h = grey.height();
    const int tx = (w + o.tile - 1) / o.tile, ty = (h + o.tile - 1) / o.tile;
    std::vector<long> sum(size_t(tx) * ty, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        long* tiles = &sum[size_t(y / o.tile) * tx];
        for (int x = 0; x < w; ++x)
            tiles[x / o.tile] += row[x];
    }
    std::vector<int> mean(sum.size());
    for (int r = 0; r < ty; ++r)
        for (int c = 0; c < tx; ++c) {
            const long area = long(std::min(o.tile, w - c * o.tile)) * std::min(o.tile, h - r * o.tile);
            mean[size_t(r) * tx + c] = int(sum[size_t(r) * tx + c] / std::max(area, 1L));
        }
    std::vector<char> invert(sum.size(), 0);
    bool any = false;
    for (int r = 0; r < ty; ++r) {
        for (int c = 0; c < tx; ++c) {
            if (mean[size_t(r) * tx + c] >= o.darkTile)
                continue;
            long nsum = 0;
            int n = 0;
            for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, ty - 1); ++rr)
                for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, tx - 1); ++cc) {
                    nsum += mean[size_t(rr) * tx + cc];
                    ++n;
                }
            if (nsum < long(o.darkNeighbourhood) * n) {
                invert[size_t(r) * tx + c] = 1;
                any = true;
            }
        }
    }
    if (!any)
        return grey;
    for (int y = 0; y < h; ++y) {
        uchar* row = grey.scanLine(y);
        const char* inv = &invert[size_t(y / o.tile) * tx];
        for (int x = 0; x < w; ++x)
            if (inv[x / o.tile])
                row[x] = uchar(255 - row[x]);
    }
    // A panel's edge seldom falls on a tile edge: the tiles along it keep a solid dark strip that the engine
    // takes for a picture, swallowing the text beside it. Whiten rows and columns of such tiles that are dark
    // almost end to end; glyph strokes are never that long.
    for (int r = 0; r < ty; ++r)
        for (int c = 0; c < tx; ++c)
            if (onBoundary(invert, tx, ty, c, r))
                clearSolidStrips(grey, QRect(c * o.tile, r * o.tile, o.tile, o.tile) & grey.rect());
    return grey;
}
