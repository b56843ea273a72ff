#pragma once
#include "platform/TextRecognizer.h"
#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractEngine.h"
#include <QSize>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

// The lines read from the bands of the screens of a session, with a fingerprint of the pixels each band's
// reading depends on: a band cut the same way whose pixels are the same again gives the same lines without being
// read.
class TesseractMemo : public RecognitionMemo {
public:
    // readScale: the screen's images are read scaled by this (at most 1).
    explicit TesseractMemo(double readScale) : readScale_(std::clamp(readScale, 0.1, 1.0)) {}
    double readScale() const { return readScale_; }
    using Key = std::pair<size_t, size_t>;
    // Forgets everything when the screen's image size is not the one remembered.
    void beginImage(QSize size);
    std::optional<QList<TessLine>> lookup(const TessBand& band, Key key) const;
    void remember(const TessBand& band, Key key, QList<TessLine> lines);

    // The fingerprint of an area of an image in 32-bit pixels.
    static Key fingerprint(const QImage& image, const QRect& area);

private:
    using Place = std::tuple<int, int, int, int, int, int>;   // top, bottom, core top, core bottom, left, right
    static Place placeOf(const TessBand& b) { return {b.top, b.bottom, b.coreTop, b.coreBottom, b.left, b.right}; }
    struct Entry {
        Key key;
        QList<TessLine> lines;
    };
    // Enough for the bands of a few screens; beyond it the memo starts afresh.
    static constexpr size_t kMaxEntries = 512;
    const double readScale_;
    mutable std::mutex mutex_;
    QSize size_;
    std::map<Place, Entry> bands_;
};
