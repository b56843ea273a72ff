#include "platform/linux/TesseractBands.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct Run {
    int from = 0, to = 0;   // rows or columns from..to (exclusive), all alike
    int length() const { return to - from; }
    int middle() const { return from + length() / 2; }
};

bool rowAlike(const QImage& image, int y, int left, int right)
{
    return std::memcmp(image.constScanLine(y) + size_t(left) * 4, image.constScanLine(y - 1) + size_t(left) * 4,
                       size_t(right - left) * 4) == 0;
}

// same[i]: row (or column) i of area is like the one before it; the first never is.
std::vector<char> rowsAlike(const QImage& image, const QRect& area)
{
    std::vector<char> same(size_t(area.height()), 0);
    for (int y = 1; y < area.height(); ++y)
        same[size_t(y)] = rowAlike(image, area.top() + y, area.left(), area.right() + 1);
    return same;
}

std::vector<char> columnsAlike(const QImage& image, const QRect& area)
{
    std::vector<char> same(size_t(area.width()), 1);
    same[0] = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const quint32* row = reinterpret_cast<const quint32*>(image.constScanLine(y)) + area.left();
        for (int x = 1; x < area.width(); ++x)
            same[size_t(x)] &= row[x] == row[x - 1];
    }
    return same;
}

// Runs of at least minRun alike rows or columns away from the edges: a run at an edge cuts nothing off.
std::vector<Run> innerRuns(const std::vector<char>& same, int minRun)
{
    std::vector<Run> runs;
    const int n = int(same.size());
    for (int i = 0; i < n;) {
        int end = i + 1;
        while (end < n && same[size_t(end)])
            ++end;
        if (end - i >= minRun && i > 0 && end < n)
            runs.push_back({i, end});
        i = end;
    }
    return runs;
}

struct Cut {
    int at = 0;
    bool clean = true;   // in a gap
};

std::vector<Cut> bandCuts(const std::vector<Run>& gaps, int height, int tile)
{
    const int step = kTessBandTiles * tile, reach = step / 3;
    const int count = std::max(1, (height + step / 2) / step);
    std::vector<Cut> cuts{{0, true}};
    for (int i = 1; i < count; ++i) {
        const int want = int(qint64(height) * i / count);
        const Run* best = nullptr;
        for (const Run& g : gaps) {
            const int off = std::abs(g.middle() - want);
            if (off <= reach && (!best || g.length() > best->length() ||
                                 (g.length() == best->length() && off < std::abs(best->middle() - want))))
                best = &g;
        }
        cuts.push_back(best ? Cut{best->middle(), true}
                            : Cut{std::clamp((want + tile / 2) / tile * tile, 1, height - 1), false});
    }
    cuts.push_back({height, true});
    return cuts;
}

// A block reaching over an unclean cut stops at the first run of three alike rows in its own columns beyond
// the cut: it then holds no cut-off line there.
void settleEdges(const QImage& image, TessBand& b)
{
    constexpr int kRun = 3;
    int run = 1;
    for (int y = b.coreTop; y > b.top; --y) {
        run = rowAlike(image, y, b.left, b.right) ? run + 1 : 1;
        if (run >= kRun) {
            b.top = y + 1;   // rows y - 1 to y + 1 alike: start on the gap
            break;
        }
    }
    run = 1;
    for (int y = std::max(b.coreBottom, 1); y < b.bottom; ++y) {
        run = rowAlike(image, y, b.left, b.right) ? run + 1 : 1;
        if (run >= kRun) {
            b.bottom = y;   // rows y - 2 to y alike: end on the gap
            break;
        }
    }
}

// Text changes from row to row: an area in which every row is like the one above holds none.
bool hasText(const QImage& image, const QRect& area)
{
    for (int y = area.top() + 1; y <= area.bottom(); ++y)
        if (!rowAlike(image, y, area.left(), area.right() + 1))
            return true;
    return false;
}

void cutBand(const QImage& image, const TessBand& band, int tile, QList<TessBand>& out)
{
    const QRect area(0, band.top, image.width(), band.bottom - band.top);
    const std::vector<Run> gaps = innerRuns(columnsAlike(image, area), tile);
    // Whether what lies between gap i - 1 and gap i is narrow and may be text (a panel's edge is not).
    const auto narrowText = [&](size_t i) {
        const int left = i > 0 ? gaps[i - 1].to : 0, right = i < gaps.size() ? gaps[i].from : image.width();
        return right - left < kTessNarrowTiles * tile &&
               hasText(image, QRect(left, band.top, right - left, band.bottom - band.top));
    };
    int from = 0;
    for (size_t i = 0; i <= gaps.size(); ++i) {
        // A narrow column joins the one on its left; the first joins the next.
        if (i < gaps.size() && (narrowText(i + 1) || (i == 0 && narrowText(0))))
            continue;
        const int to = i < gaps.size() ? gaps[i].middle() : image.width();
        TessBand b = band;
        b.left = from;
        b.right = to;
        from = to;
        settleEdges(image, b);
        if (hasText(image, b.rect()))
            out << b;
    }
}
} // namespace

QList<TessBand> tessScreenBands(const QImage& image, int tile)
{
    QList<TessBand> out;
    tile = std::max(tile, 1);
    if (image.isNull() || image.depth() != 32 || image.width() < 1)
        return out;
    const int height = image.height(), overlap = 3 * tile;
    const std::vector<Cut> cuts = bandCuts(innerRuns(rowsAlike(image, image.rect()), std::max(2, tile / 2)), height, tile);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        TessBand b;
        b.coreTop = cuts[i].at;
        b.coreBottom = cuts[i + 1].at;
        b.top = cuts[i].clean ? b.coreTop : std::max(0, b.coreTop - overlap);
        b.bottom = cuts[i + 1].clean ? b.coreBottom : std::min(height, b.coreBottom + overlap);
        if (b.coreBottom > b.coreTop)
            cutBand(image, b, tile, out);
    }
    return out;
}
