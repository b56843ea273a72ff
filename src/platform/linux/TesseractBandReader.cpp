/*
 * Reads one block of a screen image into text lines. The block's context is prepared, its grey
 * pixels are copied into a Leptonica image, and the Latin engine reads that as sparse text,
 * keeping only lines whose centre lies in the block's core. A second round reads stray glyphs
 * beside lines on their own, re-reads lines that may be Han script with the Chinese engine, and
 * then joins the stray readings in. Lines stay in block coordinates until the end, and the time of
 * each stage and the retry counts are added to the caller's stats.
 */
#include "platform/linux/TesseractBandReader.h"
#include "platform/linux/TesseractChinese.h"
#include "platform/linux/TesseractStrayInk.h"
#include <QElapsedTimer>
#include <leptonica/allheaders.h>
#include <memory>
#include <vector>

namespace {
// Lets unique_ptr free a Pix with Leptonica's pixDestroy, which takes the address of the pointer
// rather than the pointer.
struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Copies one byte per pixel, so grey must hold 8-bit pixels; gives an empty pointer when Leptonica
// cannot make the Pix.
PixPtr toPix(const QImage& grey)
{
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    if (!pix)
        return pix;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        // Pix rows are padded to whole 32-bit words, so a row starts y * wpl words in, not y *
        // width bytes; SET_DATA_BYTE handles the byte order within each word.
        l_uint32* line = data + size_t(y) * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

PixPtr clip(Pix* pix, const QRect& r)
{
    // The box is only needed for the clip call, so it is freed at once.
    Box* box = boxCreate(r.x(), r.y(), r.width(), r.height());
    PixPtr part(pixClipRectangle(pix, box, nullptr));
    boxDestroy(&box);
    return part;
}

// Han script read with the Latin models: read the line again with the Chinese model, its pieces joined.
TessLine readChinese(TesseractEngine& zh, Pix* page, const QRect& bounds, const TessLine& latin,
                     const std::atomic<bool>* cancel)
{
    // Example: a 20-pixel-high line gets 5 pixels of room on every side, and a 12-pixel one gets
    // the minimum of 4; clipping to bounds keeps the frame inside the page.
    const int pad = std::max(4, latin.box.height() / 4);
    const QRect r = latin.box.adjusted(-pad, -pad, pad, pad) & bounds;
    const PixPtr part = clip(page, r);
    // Offsetting by the frame's corner puts the Chinese boxes in the same block coordinates as the
    // Latin line.
    const QList<TessLine> read = zh.read(part.get(), r.x(), r.y(), TesseractEngine::Layout::SingleLine, cancel);
    if (read.isEmpty())
        return {};
    // The pieces are joined without separators, their boxes are united, and the weakest piece's
    // confidence stands for the whole; no pieces give an empty line, whose text holds no Han.
    TessLine joined = read.first();
    for (int k = 1; k < read.size(); ++k) {
        joined.text += read[k].text;
        joined.box |= read[k].box;
        joined.confidence = std::min(joined.confidence, read[k].confidence);
    }
    return joined;
}

// The engine reads a glyph in a tight frame poorly: give it room, but never the line's first letter.
TessLine readStrayInk(TesseractEngine& latin, Pix* page, const QRect& bounds, const QRect& ink, const QRect& line,
                      const std::atomic<bool>* cancel)
{
    // Example: a 20-pixel line gives 15 pixels to each side; a 10-pixel glyph gives (40 + 4) / 5 =
    // 8 above and below. The right edge stops one pixel before the line's left edge.
    const int side = std::max(4, line.height() * 3 / 4), above = std::max(3, (ink.height() * 4 + 4) / 5);
    QRect r(QPoint(ink.left() - side, ink.top() - above),
            QPoint(std::min(ink.right() + side, line.left() - 1), ink.bottom() + above));
    r &= bounds;
    const PixPtr part = clip(page, r);
    const QList<TessLine> read = latin.read(part.get(), r.x(), r.y(), TesseractEngine::Layout::SingleLine, cancel);
    // Only a reading of exactly one line counts; none or several give an empty line.
    return read.size() == 1 ? read.first() : TessLine{};
}
} // namespace

QRect tessBandContext(const TessBand& band, int tile, QSize image)
{
    // A tile below 1 would divide by zero in the grid rounding.
    tile = std::max(tile, 1);
    // before() rounds down to the tile grid and steps two tiles back, and after() rounds up and
    // steps two tiles on, clamped to the image. With tile 32, left 100 becomes 96 - 64 = 32 and
    // right 300 becomes 320 + 64 = 384. The QPoint form of QRect takes an inclusive corner, so 1
    // is subtracted.
    const auto before = [tile](int v) { return std::max(0, v / tile * tile - 2 * tile); };
    const auto after = [tile](int v, int end) { return std::min(end, (v + tile - 1) / tile * tile + 2 * tile); };
    return QRect(QPoint(before(band.left), before(band.top)),
                 QPoint(after(band.right, image.width()) - 1, after(band.bottom, image.height()) - 1));
}

// Adds every count and time field by field, so the stats of several blocks sum to those of a
// screen.
TessBandStats& TessBandStats::operator+=(const TessBandStats& o)
{
    lines += o.lines;
    chineseRetries += o.chineseRetries;
    chineseKept += o.chineseKept;
    strayInk += o.strayInk;
    strayInkKept += o.strayInkKept;
    prepareMs += o.prepareMs;
    latinMs += o.latinMs;
    secondRoundMs += o.secondRoundMs;
    return *this;
}

QList<TessLine> readTessBand(TesseractPool::Engines& engines, const QImage& image, const TessBand& band,
                             const TessPrepOptions& prep, const std::atomic<bool>* cancel, TessBandStats& stats)
{
    QElapsedTimer clock;
    clock.start();
    // Everything below works in the band's own coordinates; the lines move to the whole image's at the end.
    const int W = band.right - band.left, H = band.bottom - band.top;
    // An empty or inverted block gives no lines and adds no time.
    if (W <= 0 || H <= 0)
        return {};
    // Prepared with the pixels around it that preparing looks at, on the whole image's tile grid: the block's
    // grey pixels are then those of the whole image prepared at once.
    const QRect context = tessBandContext(band, prep.tile, image.size());
    // Views the context inside the caller's pixels without copying them, with 4 bytes per pixel
    // and the whole image's row stride, so the image must be 32-bit.
    const QImage around(image.constScanLine(context.top()) + size_t(context.left()) * 4, context.width(),
                        context.height(), image.bytesPerLine(), image.format());
    const QImage ready = tessPrepare(around, prep);
    // The prepared image has one byte per pixel, so the column offset is not scaled; the view
    // shares ready's rows, which outlive it.
    const QImage grey(ready.constScanLine(band.top - context.top()) + (band.left - context.left()), W, H,
                      ready.bytesPerLine(), ready.format());
    const PixPtr page = toPix(grey);
    if (!page)
        return {};
    const qint64 prepared = clock.nsecsElapsed();
    stats.prepareMs += prepared / 1e6;

    QList<TessLine> lines;
    for (TessLine& line : engines.latin.read(page.get(), 0, 0, TesseractEngine::Layout::SparseText, cancel))
        if (band.ownsCentre(band.top + line.box.y() + line.box.height() / 2.0))
            lines.append(std::move(line));
    stats.lines += int(lines.size());
    stats.latinMs += (clock.nsecsElapsed() - prepared) / 1e6;

    const qint64 secondFrom = clock.nsecsElapsed();
    const QRect bounds(0, 0, W, H);
    // Both decided on the Latin reading; the Chinese reading replaces a line before a stray glyph joins it.
    const QList<QRect> stray = strayInkBeside(grey, lines);
    // The stray readings are kept by index so that they can join a line after the Chinese pass may
    // have replaced it.
    std::vector<TessLine> strayRead(size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        if (stray[i].isNull())
            continue;
        ++stats.strayInk;
        strayRead[size_t(i)] = readStrayInk(engines.latin, page.get(), bounds, stray[i], lines[i].box, cancel);
    }
    for (TessLine& line : lines) {
        if (!mayBeChinese(line))
            continue;
        ++stats.chineseRetries;
        TesseractEngine* zh = engines.chineseEngine();
        // With the Chinese model missing, the loop stops at the first candidate, which has still
        // been counted as a retry.
        if (!zh)
            break;
        const TessLine chinese = readChinese(*zh, page.get(), bounds, line, cancel);
        if (preferChinese(line, chinese)) {
            line = chinese;
            ++stats.chineseKept;
        }
    }
    // The stray readings join the final line, which may now be the Chinese reading.
    for (int i = 0; i < lines.size(); ++i)
        if (!stray[i].isNull())
            stats.strayInkKept += joinStrayInk(lines[i], strayRead[size_t(i)]);
    stats.secondRoundMs += (clock.nsecsElapsed() - secondFrom) / 1e6;
    // A cancel during any stage throws away even the lines already read, so a caller never gets a
    // block read in part.
    if (cancel && cancel->load())
        return {};
    for (TessLine& line : lines)
        line.box.translate(band.left, band.top);
    return lines;
}
