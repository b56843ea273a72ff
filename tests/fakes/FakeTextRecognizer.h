#pragma once
#include "platform/TextRecognizer.h"
#include <atomic>
#include <ctime>

class FakeTextRecognizer : public TextRecognizer {
public:
    QList<OcrTextItem> items;
    std::atomic<int> calls{0};
    int delayMs = 0;
    QList<OcrTextItem> recognize(const QImage&) override;
    void warmUp() override {}
    void release() override {}
};

inline QList<OcrTextItem> FakeTextRecognizer::recognize(const QImage&)
{
    ++calls;
    if (delayMs > 0) {
        struct timespec ts{delayMs / 1000, (delayMs % 1000) * 1000000L};
        nanosleep(&ts, nullptr);
    }
    return items;
}
