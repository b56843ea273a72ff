#pragma once
#include "platform/TextRecognizer.h"
#include "platform/linux/TesseractEngine.h"
#include <QSize>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The lines read from each band of one screen, with a fingerprint of the band's pixels: a band whose pixels are
// the same again gives the same lines without being read.
class TesseractMemo : public RecognitionMemo {
public:
    using Key = std::pair<size_t, size_t>;
    // Forgets everything when the screen's image size is not the one remembered.
    void beginImage(QSize size, int bands);
    std::optional<QList<TessLine>> lookup(int band, Key key) const;
    void remember(int band, Key key, QList<TessLine> lines);

    // The fingerprint of rows top to bottom (exclusive) of an image in 32-bit pixels.
    static Key fingerprint(const QImage& image, int top, int bottom);

private:
    struct Entry {
        Key key;
        QList<TessLine> lines;
    };
    mutable std::mutex mutex_;
    QSize size_;
    std::vector<std::optional<Entry>> bands_;
};
