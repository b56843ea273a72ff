#include "platform/linux/TesseractRecognizer.h"
#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractChinese.h"
#include "platform/linux/TesseractPool.h"
#include "platform/linux/TesseractPrep.h"
#include "platform/linux/TesseractStrayInk.h"
#include <QElapsedTimer>
#include <leptonica/allheaders.h>
#include <malloc.h>

namespace {
// Lines below this are specks of icons and borders read as letters.
constexpr float kMinLineConfidence = 40;

struct PixDeleter {
    void operator()(Pix* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

PixPtr toPix(const QImage& grey)
{
    PixPtr pix(pixCreate(grey.width(), grey.height(), 8));
    if (!pix)
        return pix;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        l_uint32* line = data + size_t(y) * wpl;
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, row[x]);
    }
    return pix;
}

PixPtr clip(Pix* pix, int x, int y, int w, int h)
{
    Box* box = boxCreate(x, y, w, h);
    PixPtr part(pixClipRectangle(pix, box, nullptr));
    boxDestroy(&box);
    return part;
}

OcrTextItem toItem(const TessLine& line)
{
    return {line.text, line.box.x() + line.box.width() / 2.0, line.box.y() + line.box.height() / 2.0,
            double(line.box.width()), double(line.box.height())};
}
} // namespace

TesseractRecognizer::TesseractRecognizer(int workers)
    : workers_(workers > 0 ? workers : TesseractPool::defaultWorkers())
{
}

TesseractRecognizer::~TesseractRecognizer()
{
    std::lock_guard lock(state_);
    pool_.reset();
    if (reaper_.joinable())
        reaper_.join();
}

std::shared_ptr<TesseractPool> TesseractRecognizer::pool()
{
    std::lock_guard lock(state_);
    if (!pool_)
        pool_ = std::make_shared<TesseractPool>(workers_);
    return pool_;
}

void TesseractRecognizer::warmUp()
{
    pool();
}

void TesseractRecognizer::release()
{
    std::lock_guard lock(state_);
    if (!pool_)
        return;
    if (reaper_.joinable())
        reaper_.join();
    // A recognition still running keeps its own reference; the last one out lets the engines go.
    reaper_ = std::thread([old = std::move(pool_)]() mutable {
        old.reset();
        malloc_trim(0);   // hand the engines' memory back to the system, not just to the allocator
    });
}

TesseractRecognizer::Stats TesseractRecognizer::lastStats() const
{
    std::lock_guard lock(state_);
    return stats_;
}

QList<OcrTextItem> TesseractRecognizer::recognize(const QImage& image)
{
    std::lock_guard running(recognizing_);
    if (image.isNull())
        return {};
    Stats stats;
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<TesseractPool> engines = pool();

    const TessPrepOptions prep = tessPrepOptionsFor(image.size());
    const QImage grey = tessPrepare(image, prep);
    const PixPtr page = toPix(grey);
    if (!page)
        return {};
    stats.prepareMs = clock.nsecsElapsed() / 1e6;

    // Latin models over bands, one per engine.
    const QList<TessBand> bands = tessBands(image.height(), engines->size(), 3 * prep.tile);
    std::vector<QList<TessLine>> found(size_t(bands.size()));
    std::vector<TesseractPool::Task> tasks;
    for (int i = 0; i < bands.size(); ++i) {
        const TessBand band = bands[i];
        auto part = std::make_shared<PixPtr>(clip(page.get(), 0, band.top, image.width(), band.bottom - band.top));
        tasks.push_back([band, part, out = &found[size_t(i)]](TesseractPool::Engines& e) {
            for (TessLine& line : e.latin.read(part->get(), 0, band.top, TesseractEngine::Layout::SparseText))
                if (band.ownsCentre(line.box.y() + line.box.height() / 2.0))
                    out->append(std::move(line));
        });
    }
    engines->runAll(std::move(tasks));
    QList<TessLine> lines;
    for (const auto& part : found)
        lines += part;
    stats.lines = int(lines.size());
    stats.latinMs = clock.nsecsElapsed() / 1e6 - stats.prepareMs;

    // Second round, in parallel: Chinese only where the Latin reading looks like Han script, and the stray
    // glyphs that the sparse layout left beside lines.
    QList<int> retry;
    for (int i = 0; i < lines.size(); ++i)
        if (mayBeChinese(lines[i]))
            retry << i;
    const QList<QRect> stray = strayInkBeside(grey, lines);
    QList<int> strayLines;
    for (int i = 0; i < stray.size(); ++i)
        if (!stray[i].isNull())
            strayLines << i;
    stats.chineseRetries = int(retry.size());
    stats.strayInk = int(strayLines.size());
    if (!retry.isEmpty() || !strayLines.isEmpty()) {
        std::vector<TessLine> chinese(size_t(lines.size())), strayRead(size_t(lines.size()));
        const int W = image.width(), H = image.height();
        std::vector<TesseractPool::Task> again(size_t(engines->size()));
        for (size_t w = 0; w < again.size(); ++w) {
            QList<int> mine, mineStray;
            for (int k = int(w); k < retry.size(); k += int(again.size()))
                mine << retry[k];
            // the stray glyphs are dealt from the other end, so that the worker with fewer Chinese lines gets more
            for (int k = int(again.size() - 1 - w); k < strayLines.size(); k += int(again.size()))
                mineStray << strayLines[k];
            again[w] = [mine, mineStray, &lines, &chinese, &stray, &strayRead, &page, W, H](TesseractPool::Engines& e) {
                for (int i : mineStray) {
                    // The engine reads a glyph in a tight frame poorly: give it room, but never the line's first letter.
                    const QRect ink = stray[i];
                    const QRect line = lines[i].box;
                    const int side = std::max(4, line.height() * 3 / 4), above = std::max(3, (ink.height() * 4 + 4) / 5);
                    QRect r(QPoint(ink.left() - side, ink.top() - above),
                            QPoint(std::min(ink.right() + side, line.left() - 1), ink.bottom() + above));
                    r &= QRect(0, 0, W, H);
                    const PixPtr part = clip(page.get(), r.x(), r.y(), r.width(), r.height());
                    const QList<TessLine> read = e.latin.read(part.get(), r.x(), r.y(), TesseractEngine::Layout::SingleLine);
                    if (read.size() == 1)
                        strayRead[size_t(i)] = read.first();
                }
                TesseractEngine* zh = mine.isEmpty() ? nullptr : e.chineseEngine();
                if (!zh)
                    return;
                for (int i : mine) {
                    const QRect box = lines[i].box;
                    const int pad = std::max(4, box.height() / 4);
                    const QRect r = box.adjusted(-pad, -pad, pad, pad) & QRect(0, 0, W, H);
                    const PixPtr part = clip(page.get(), r.x(), r.y(), r.width(), r.height());
                    const QList<TessLine> read = zh->read(part.get(), r.x(), r.y(), TesseractEngine::Layout::SingleLine);
                    if (read.isEmpty())
                        continue;
                    TessLine joined = read.first();
                    for (int k = 1; k < read.size(); ++k) {
                        joined.text += read[k].text;
                        joined.box |= read[k].box;
                        joined.confidence = std::min(joined.confidence, read[k].confidence);
                    }
                    chinese[size_t(i)] = joined;
                }
            };
        }
        engines->runAll(std::move(again));
        for (int i : retry) {
            if (preferChinese(lines[i], chinese[size_t(i)])) {
                lines[i] = chinese[size_t(i)];
                ++stats.chineseKept;
            }
        }
        for (int i : strayLines)
            stats.strayInkKept += joinStrayInk(lines[i], strayRead[size_t(i)]);
        stats.secondRoundMs = clock.nsecsElapsed() / 1e6 - stats.prepareMs - stats.latinMs;
    }

    QList<OcrTextItem> items;
    for (const TessLine& line : lines)
        if (!line.text.isEmpty() && line.confidence >= kMinLineConfidence)
            items << toItem(line);
    {
        std::lock_guard lock(state_);
        stats_ = stats;
    }
    return items;
}
