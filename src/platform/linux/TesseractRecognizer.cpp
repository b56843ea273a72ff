#include "platform/linux/TesseractRecognizer.h"
#include "platform/linux/TesseractBandReader.h"
#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractMemo.h"
#include "platform/linux/TesseractPool.h"
#include "platform/linux/TesseractPrep.h"
#include <algorithm>
#include <malloc.h>

namespace {
// Lines below this are specks of icons and borders read as letters.
constexpr float kMinLineConfidence = 40;

// In the pixels of the image given: `back` undoes a scaling for reading.
OcrTextItem toItem(const TessLine& line, QSizeF back)
{
    return {line.text, back.width() * (line.box.x() + line.box.width() / 2.0),
            back.height() * (line.box.y() + line.box.height() / 2.0), back.width() * line.box.width(),
            back.height() * line.box.height()};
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
    TesseractMemo memo(1);
    const std::atomic<bool> never{false};
    return recognizeReusing(image, memo, never).value_or(QList<OcrTextItem>());
}

std::shared_ptr<RecognitionMemo> TesseractRecognizer::newMemo(double pixelsPerPoint)
{
    return std::make_shared<TesseractMemo>(pixelsPerPoint > kTessReadPixelsPerPoint
                                               ? kTessReadPixelsPerPoint / pixelsPerPoint : 1.0);
}

std::optional<QList<OcrTextItem>> TesseractRecognizer::recognizeReusing(const QImage& image, RecognitionMemo& memo,
                                                                        const std::atomic<bool>& cancel)
{
    std::lock_guard running(recognizing_);
    if (image.isNull())
        return QList<OcrTextItem>();
    if (cancel.load())
        return std::nullopt;
    std::shared_ptr<TesseractPool> engines = pool();
    auto& known = static_cast<TesseractMemo&>(memo);
    const double factor = known.readScale();
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    if (factor < 1)
        pixels = pixels.scaled((QSizeF(pixels.size()) * factor).toSize(), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    const QSizeF back(double(image.width()) / pixels.width(), double(image.height()) / pixels.height());
    const TessPrepOptions prep = tessPrepOptionsFor(pixels.size());
    const QList<TessBand> bands = tessScreenBands(pixels, prep.tile);
    known.beginImage(pixels.size());

    // Blocks whose pixels were read before keep their lines; the others are dealt to the engines as they come free.
    std::vector<TesseractMemo::Key> keys;
    std::vector<std::optional<QList<TessLine>>> found(size_t(bands.size()));
    std::vector<int> toRead;
    for (int i = 0; i < bands.size(); ++i) {
        keys.push_back(TesseractMemo::fingerprint(pixels, tessBandContext(bands[i], prep.tile, pixels.size())));
        found[size_t(i)] = known.lookup(bands[i], keys.back());
        if (!found[size_t(i)])
            toRead.push_back(i);
    }
    std::atomic<int> next{0};
    std::mutex statsLock;
    Stats stats;
    // Largest first: the engines then finish at about the same time.
    std::stable_sort(toRead.begin(), toRead.end(), [&](int a, int b) {
        return qint64(bands[a].right - bands[a].left) * (bands[a].bottom - bands[a].top) >
               qint64(bands[b].right - bands[b].left) * (bands[b].bottom - bands[b].top);
    });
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
                known.remember(bands[i], keys[size_t(i)], lines);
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
                items << toItem(line, back);
    {
        std::lock_guard lock(state_);
        stats_ = stats;
    }
    return items;
}
