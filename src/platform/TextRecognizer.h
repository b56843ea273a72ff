#pragma once
#include "core/OcrTextItem.h"
#include <QImage>
#include <QList>

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    // Blocking; callable from any thread. Boxes in the image's pixels.
    virtual QList<OcrTextItem> recognize(const QImage& image) = 0;
    // Prepares engines in the background so the first recognition is fast.
    virtual void warmUp() = 0;
    // Lets warm engines go while the program is idle.
    virtual void release() = 0;
};
