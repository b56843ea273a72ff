#pragma once
#include "platform/TextRecognizer.h"
#include <memory>
#include <mutex>
#include <thread>

class TesseractPool;

// Text recognition on Tesseract: English, Vietnamese and Simplified Chinese, for screen images.
// The image is prepared (grey, dark panels inverted), cut into one horizontal band per engine and read in
// parallel with sparse-text layout; lines that look like Han script are read again with the Chinese model, and
// lone glyphs the layout left beside lines are read on their own.
class TesseractRecognizer : public TextRecognizer {
public:
    explicit TesseractRecognizer(int workers = 0);   // 0: one per usable CPU, at most 4
    ~TesseractRecognizer() override;

    QList<OcrTextItem> recognize(const QImage& image) override;
    void warmUp() override;
    void release() override;

    // What the last recognition did, for the benchmark.
    struct Stats {
        int lines = 0;
        int chineseRetries = 0;
        int chineseKept = 0;
        int strayInk = 0;        // lines with a stray glyph beside them ...
        int strayInkKept = 0;    // ... and those that took its reading
        double prepareMs = 0, latinMs = 0, secondRoundMs = 0;   // the second round: Chinese and stray glyphs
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
