#include "platform/linux/TesseractMemo.h"
#include <QHashFunctions>

void TesseractMemo::beginImage(QSize size, int bands)
{
    std::lock_guard lock(mutex_);
    if (size != size_ || int(bands_.size()) != bands) {
        size_ = size;
        bands_.assign(size_t(std::max(bands, 0)), std::nullopt);
    }
}

std::optional<QList<TessLine>> TesseractMemo::lookup(int band, Key key) const
{
    std::lock_guard lock(mutex_);
    if (band < 0 || size_t(band) >= bands_.size() || !bands_[size_t(band)] || bands_[size_t(band)]->key != key)
        return std::nullopt;
    return bands_[size_t(band)]->lines;
}

void TesseractMemo::remember(int band, Key key, QList<TessLine> lines)
{
    std::lock_guard lock(mutex_);
    if (band >= 0 && size_t(band) < bands_.size())
        bands_[size_t(band)] = Entry{key, std::move(lines)};
}

TesseractMemo::Key TesseractMemo::fingerprint(const QImage& image, int top, int bottom)
{
    // Two differently seeded hashes of the rows' bytes: a chance match of both is out of reach.
    const size_t rowBytes = size_t(image.width()) * 4;
    size_t a = qHash(bottom - top, 0x5157u), b = qHash(image.width(), 0x7e11u);
    for (int y = top; y < bottom; ++y) {
        const uchar* row = image.constScanLine(y);
        a = qHashBits(row, rowBytes, a);
        b = qHashBits(row, rowBytes, b ^ 0x9e3779b97f4a7c15ull);
    }
    return {a, b};
}
