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
// Grey text on a light ground (hints, captions, terminal text after inversion) is lost when the engine
// thresholds the whole page at once. Stretch each tile so that its darkest ink goes black and its paper white.
// The ink and paper levels are taken over the tile and its left and right neighbours: text runs along rows,
// while the row above or below may hold text of another shade. Tiles of little contrast (flat areas, the
// soft edges of glyphs) are left alone, and faint ink is never pulled darker than a capped gain allows.
void stretchContrast(QImage& grey, const TessPrepOptions& o)
{
    if (o.minContrast <= 0)
        return;
    const int w = grey.width(), h = grey.height();
    const int tx = (w + o.tile - 1) / o.tile, ty = (h + o.tile - 1) / o.tile;
    std::vector<uchar> lo(size_t(tx) * ty, 255), hi(size_t(tx) * ty, 0);
    std::vector<long> sum(size_t(tx) * ty, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        uchar* tlo = &lo[size_t(y / o.tile) * tx];
        uchar* thi = &hi[size_t(y / o.tile) * tx];
        long* tsum = &sum[size_t(y / o.tile) * tx];
        for (int x = 0; x < w; ++x) {
            const int c = x / o.tile;
            tlo[c] = std::min(tlo[c], row[x]);
            thi[c] = std::max(thi[c], row[x]);
            tsum[c] += row[x];
        }
    }
    std::vector<int> black(size_t(tx) * ty, 0), span(size_t(tx) * ty, 0);   // span 0: leave the tile
    for (int r = 0; r < ty; ++r)
        for (int c = 0; c < tx; ++c) {
            int l = 255, u = 0;
            for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, tx - 1); ++cc) {
                l = std::min<int>(l, lo[size_t(r) * tx + cc]);
                u = std::max<int>(u, hi[size_t(r) * tx + cc]);
            }
            // Only light paper with darker ink: a tile mostly darker than the middle of its range is a coloured
            // button or bar with light text, which stretching would turn into a solid block.
            const size_t t = size_t(r) * tx + c;
            const long area = long(std::min(o.tile, w - c * o.tile)) * std::min(o.tile, h - r * o.tile);
            const int mean = int(sum[t] / std::max(area, 1L));
            if (u - l < o.minContrast || l < o.darkestGreyInk || 2 * mean < lo[t] + hi[t])
                continue;
            l = std::min(l, o.faintestInk);
            black[size_t(r) * tx + c] = l;
            span[size_t(r) * tx + c] = std::max(u - l, 1);
        }
    for (int y = 0; y < h; ++y) {
        uchar* row = grey.scanLine(y);
        const int* b = &black[size_t(y / o.tile) * tx];
        const int* s = &span[size_t(y / o.tile) * tx];
        for (int x = 0; x < w; ++x) {
            const int c = x / o.tile;
            if (s[c])
                row[x] = uchar(std::clamp((row[x] - b[c]) * 255 / s[c], 0, 255));
        }
    }
}
// A flat grey area (a desktop's background beside a window) is taken by the engine's own threshold for ink when
// it covers much of what it reads, and the text in the window beside it is lost. Flat tiles hold no text: make
// them paper. Flat dark tiles stay: they may lie inside a thick stroke.
void whitenFlatTiles(QImage& grey, int tile)
{
    constexpr int kFlat = 6, kDarkestPaper = 100;
    const int w = grey.width(), h = grey.height();
    const int tx = (w + tile - 1) / tile;
    for (int top = 0; top < h; top += tile) {
        const int bottom = std::min(h, top + tile);
        std::vector<uchar> lo(size_t(tx), 255), hi(size_t(tx), 0);
        for (int y = top; y < bottom; ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                lo[size_t(x / tile)] = std::min(lo[size_t(x / tile)], row[x]);
                hi[size_t(x / tile)] = std::max(hi[size_t(x / tile)], row[x]);
            }
        }
        for (int y = top; y < bottom; ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < w; ++x)
                if (hi[size_t(x / tile)] - lo[size_t(x / tile)] <= kFlat && lo[size_t(x / tile)] >= kDarkestPaper)
                    row[x] = 255;
        }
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
    if (!any) {
        stretchContrast(grey, o);
        whitenFlatTiles(grey, o.tile);
        return grey;
    }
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
    stretchContrast(grey, o);
    whitenFlatTiles(grey, o.tile);
    return grey;
}
