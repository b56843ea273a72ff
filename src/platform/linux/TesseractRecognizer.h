#pragma once
#include "platform/TextRecognizer.h"
#include "platform/linux/TesseractBandReader.h"
#include <memory>
#include <mutex>
#include <thread>

class TesseractPool;

// Text recognition on Tesseract: English, Vietnamese and Simplified Chinese, for screen images.
// The image is cut into blocks (see tessScreenBands) that the engines read in parallel, each from its own pixels
// alone (see readTessBand), so that a later image of the same screen is read again only in the blocks that
// changed. Screens denser than kTessReadPixelsPerPoint are read scaled down to it: the engine reads text of that
// size as well, and every pixel it need not look at saves time.
constexpr double kTessReadPixelsPerPoint = 1.5;

class TesseractRecognizer : public TextRecognizer {
public:
    explicit TesseractRecognizer(int workers = 0);   // 0: one per usable CPU, at most 4
    ~TesseractRecognizer() override;

    QList<OcrTextItem> recognize(const QImage& image) override;
    std::shared_ptr<RecognitionMemo> newMemo(double pixelsPerPoint) override;
    std::optional<QList<OcrTextItem>> recognizeReusing(const QImage& image, RecognitionMemo& memo,
                                                       const std::atomic<bool>& cancel) override;
    void warmUp() override;
    void release() override;

    // What the last recognition did, for the benchmark.
    struct Stats : TessBandStats {   // the times are summed over the bands read
        int bandsRead = 0;
        int bandsReused = 0;
    };
    Stats lastStats() const;

private:
    std::shared_ptr<TesseractPool> pool();

    const int workers_;
    mutable std::mutex state_;        // pool_, reaper_, stats_
    std::mutex recognizing_;          // one recognition at a time: the engines are shared
    std::shared_ptr<TesseractPool> pool_;
    std::thread reaper_;              // lets a released pool go off the caller's thread
    Stats stats_;
};
