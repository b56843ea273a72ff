#pragma once
#include "core/OcrTextItem.h"
#include <QImage>
#include <QList>
#include <atomic>
#include <memory>
#include <optional>

// What recognitions of one screen have learnt, part by part: a later image of the same screen is read again only
// where its pixels differ. Made and read by the recogniser alone; one memo serves one session.
class RecognitionMemo {
public:
    virtual ~RecognitionMemo() = default;
};

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // Blocking; callable from any thread. Boxes in the image's pixels.
    virtual QList<OcrTextItem> recognize(const QImage& image) = 0;
    // An empty memo for one screen's recognitions; the screen shows pixelsPerPoint image pixels to a point.
    virtual std::shared_ptr<RecognitionMemo> newMemo(double pixelsPerPoint) = 0;
    // The same items as recognize(image), reading only the parts whose pixels no earlier call with this memo has
    // read, and remembering the new parts in memo. Returns none when cancel was set before it ended; what it had
    // read by then stays in memo. Calls with one memo may come from several threads.
    virtual std::optional<QList<OcrTextItem>> recognizeReusing(const QImage& image, RecognitionMemo& memo,
                                                               const std::atomic<bool>& cancel) = 0;
    // Prepares engines in the background so the first recognition is fast.
    virtual void warmUp() = 0;
    // Lets warm engines go while the program is idle.
    virtual void release() = 0;
};
