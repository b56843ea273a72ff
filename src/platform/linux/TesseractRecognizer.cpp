#include "platform/linux/TesseractRecognizer.h"
#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractMemo.h"
#include "platform/linux/TesseractPool.h"
#include "platform/linux/TesseractPrep.h"
#include <malloc.h>

namespace {
// Lines below this are specks of icons and borders read as letters.
constexpr float kMinLineConfidence = 40;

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
    // A recognition still running on another thread uses this object to its end: wait for it, never pull the
    // engines from under it.
    std::lock_guard running(recognizing_);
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
    TesseractMemo memo;
    const std::atomic<bool> never{false};
    return recognizeReusing(image, memo, never).value_or(QList<OcrTextItem>());
}

std::shared_ptr<RecognitionMemo> TesseractRecognizer::newMemo()
{
    return std::make_shared<TesseractMemo>();
}

std::optional<QList<OcrTextItem>> TesseractRecognizer::recognizeReusing(const QImage& image, RecognitionMemo& memo,
                                                                        const std::atomic<bool>& cancel)
{
    std::lock_guard running(recognizing_);
    if (image.isNull())
        return QList<OcrTextItem>();
    if (cancel.load())
        return std::nullopt;
    auto& known = static_cast<TesseractMemo&>(memo);
    std::shared_ptr<TesseractPool> engines = pool();
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const TessPrepOptions prep = tessPrepOptionsFor(pixels.size());
    const QList<TessBand> bands = tessScreenBands(pixels.height(), engines->size(), prep.tile);
    known.beginImage(pixels.size(), int(bands.size()));

    // Bands whose pixels were read before keep their lines; the others are dealt to the engines as they come free.
    std::vector<TesseractMemo::Key> keys;
    std::vector<std::optional<QList<TessLine>>> found(size_t(bands.size()));
    std::vector<int> toRead;
    for (int i = 0; i < bands.size(); ++i) {
        keys.push_back(TesseractMemo::fingerprint(pixels, bands[i].top, bands[i].bottom));
        found[size_t(i)] = known.lookup(i, keys.back());
        if (!found[size_t(i)])
            toRead.push_back(i);
    }
    std::atomic<int> next{0};
    std::mutex statsLock;
    Stats stats;
    stats.bandsRead = int(toRead.size());
    stats.bandsReused = int(bands.size() - toRead.size());
    std::vector<TesseractPool::Task> tasks(size_t(std::min<qsizetype>(engines->size(), qsizetype(toRead.size()))));
    for (TesseractPool::Task& task : tasks) {
        task = [&](TesseractPool::Engines& e) {
            TessBandStats mine;
            for (int k = next++; k < int(toRead.size()) && !cancel.load(); k = next++) {
                const int i = toRead[size_t(k)];
                QList<TessLine> lines = readTessBand(e, pixels, bands[i], prep, &cancel, mine);
                if (cancel.load())
                    break;
                known.remember(i, keys[size_t(i)], lines);
                found[size_t(i)] = std::move(lines);
            }
            std::lock_guard lock(statsLock);
            stats += mine;
        };
    }
    engines->runAll(std::move(tasks));
    if (cancel.load())
        return std::nullopt;

    QList<OcrTextItem> items;
    for (const auto& lines : found)
        for (const TessLine& line : lines.value_or(QList<TessLine>()))
            if (!line.text.isEmpty() && line.confidence >= kMinLineConfidence)
                items << toItem(line);
    {
        std::lock_guard lock(state_);
        stats_ = stats;
    }
    return items;
}
