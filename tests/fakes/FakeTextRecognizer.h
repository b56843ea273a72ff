#pragma once
#include "platform/TextRecognizer.h"
#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>

// Answers `items` (or what `answer` makes of the image) after `delayMs`; a cancel ends the wait early.
class FakeTextRecognizer : public TextRecognizer {
public:
    QList<OcrTextItem> items;
    std::function<QList<OcrTextItem>(const QImage&)> answer;   // set: wins over items
    std::atomic<int> calls{0};
    std::atomic<int> running{0};      // recognitions under way now
    std::atomic<int> releases{0};
    int delayMs = 0;
    QList<OcrTextItem> recognize(const QImage& image) override;
    std::atomic<double> lastPixelsPerPoint{0};
    std::shared_ptr<RecognitionMemo> newMemo(double pixelsPerPoint) override
    {
        lastPixelsPerPoint = pixelsPerPoint;
        return std::make_shared<RecognitionMemo>();
    }
    std::optional<QList<OcrTextItem>> recognizeReusing(const QImage& image, RecognitionMemo&,
                                                       const std::atomic<bool>& cancel) override;
    void warmUp() override {}
    void release() override { ++releases; }
};

inline std::optional<QList<OcrTextItem>> FakeTextRecognizer::recognizeReusing(const QImage& image, RecognitionMemo&,
                                                                              const std::atomic<bool>& cancel)
{
    ++calls;
    ++running;
    for (int waited = 0; waited < delayMs && !cancel.load(); waited += 5) {
        struct timespec ts{0, 5 * 1000000L};
        nanosleep(&ts, nullptr);
    }
    QList<OcrTextItem> out = answer ? answer(image) : items;
    --running;
    if (cancel.load())
        return std::nullopt;
    return out;
}

inline QList<OcrTextItem> FakeTextRecognizer::recognize(const QImage& image)
{
    const std::atomic<bool> never{false};
    RecognitionMemo memo;
    return recognizeReusing(image, memo, never).value_or(QList<OcrTextItem>());
}
