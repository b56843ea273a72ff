/*
 * Keeps the lines read from each band, found by the band's exact placement and valid only while
 * the pixel fingerprint matches, behind one mutex that every call takes.
 */
#include "platform/linux/TesseractMemo.h"
#include <QHashFunctions>
#include <algorithm>

void TesseractMemo::beginImage(QSize size)
{
    std::lock_guard lock(mutex_);
    // Only a change of image size drops the entries.
    if (size != size_) {
        size_ = size;
        bands_.clear();
    }
}

std::optional<QList<TessLine>> TesseractMemo::lookup(const TessBand& band, Key key) const
{
    std::lock_guard lock(mutex_);
    const auto it = bands_.find(placeOf(band));
    // A known place whose pixels changed misses just like an unknown place.
    if (it == bands_.end() || it->second.key != key)
        return std::nullopt;
    return it->second.lines;
}

void TesseractMemo::remember(const TessBand& band, Key key, QList<TessLine> lines)
{
    std::lock_guard lock(mutex_);
    // At the limit the whole map is dropped, not single entries.
    if (bands_.size() >= kMaxEntries)
        bands_.clear();
    bands_[placeOf(band)] = Entry{key, std::move(lines)};
}

TesseractMemo::Key TesseractMemo::fingerprint(const QImage& image, const QRect& area)
{
    // Two differently seeded hashes of the pixels: a chance match of both is out of reach.
    const QRect r = area & image.rect();
    const size_t rowBytes = size_t(std::max(r.width(), 0)) * 4;
    // Seeding with height and width keeps same-byte areas of different shapes apart; a
    // clipped-away area hashes zero bytes per row.
    size_t a = qHash(r.height(), 0x5157u), b = qHash(r.width(), 0x7e11u);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* row = image.constScanLine(y) + size_t(r.left()) * 4;
        a = qHashBits(row, rowBytes, a);
        b = qHashBits(row, rowBytes, b ^ 0x9e3779b97f4a7c15ull);
    }
    return {a, b};
}
