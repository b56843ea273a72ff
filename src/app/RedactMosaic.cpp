/*
 * Finds where redacted texts sit on a screenshot and turns those areas into a mosaic.
 * textRedactionBoxes turns recognised text items that a rule changes into pixel boxes. pixelate
 * clips each box with mosaicArea, splits it into a grid of cells, and paints each cell with the
 * mean colour sampled from an unchanged copy of the input.
 */
#include "app/RedactMosaic.h"
#include <algorithm>
#include <cmath>

namespace {
// Mean of the pixels of one cell of a 32-bit image (premultiplied or opaque: averaging either is exact).
QRgb meanColour(const QImage& src, const QRect& cell)
{
    quint64 a = 0, r = 0, g = 0, b = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = row[x];
            a += qAlpha(p);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    }
    const quint64 n = quint64(cell.width()) * quint64(cell.height());
    // Adding n/2 before dividing rounds to nearest: four pixels with red 10, 10, 11, 11 sum to 42,
    // and (42 + 2) / 4 gives 11.
    return qRgba(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n), int((a + n / 2) / n));
}

void fill(QImage& dst, const QRect& cell, QRgb colour)
{
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(dst.scanLine(y));
        std::fill(row + cell.left(), row + cell.right() + 1, colour);
    }
}
} // namespace

QList<QRectF> textRedactionBoxes(const QList<OcrTextItem>& items, QList<RedactRule>& regs)
{
    QList<QRectF> boxes;
    for (const OcrTextItem& item : items) {
        // An item counts only when some rule changes its text; the whole item box is then
        // mosaicked, not just the matched part.
        if (redactString(item.text, regs) == item.text)
            continue;
        const double w = item.w > 4 ? item.w : 80;
        const double h = item.h > 4 ? item.h : 22;
        boxes.append(QRectF(item.cx - w / 2, item.cy - h / 2, w, h));
    }
    return boxes;
}

QRect mosaicArea(const QRectF& box, const QSize& image)
{
    if (!std::isfinite(box.x()) || !std::isfinite(box.y()) || !std::isfinite(box.width()) ||
        !std::isfinite(box.height()))
        return {};
    const QRectF norm = box.normalized();
    // Clip in floating point first, so a huge box cannot overflow the integer rectangle.
    const double left = std::max(0.0, std::floor(norm.left()));
    const double top = std::max(0.0, std::floor(norm.top()));
    const double right = std::min(double(image.width()), std::ceil(norm.right()));
    const double bottom = std::min(double(image.height()), std::ceil(norm.bottom()));
    // A box wholly outside the image ends with right at or below left, so it is dropped here too.
    if (right - left <= 2 || bottom - top <= 2)
        return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

QImage pixelate(const QImage& image, const QList<QRectF>& rects)
{
    if (image.isNull())
        return image;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32;
    const QImage src = image.convertToFormat(format);
    QImage out = src.copy();
    if (out.isNull())
        return image;
    for (const QRectF& box : rects) {
        const QRect area = mosaicArea(box, src.size());
        if (area.isEmpty())
            continue;
        // Cell counts round down, so cells are at least 14 pixels where the area allows: a
        // 40-pixel-wide area gets 2 columns, 0 to 20 and 20 to 40.
        const int across = std::max(1, area.width() / kMosaicCell);
        const int down = std::max(1, area.height() / kMosaicCell);
        for (int j = 0; j < down; ++j) {
            // Proportional integer bounds make the cells tile the area exactly, with no gaps or
            // overlaps.
            const int y0 = area.top() + area.height() * j / down;
            const int y1 = area.top() + area.height() * (j + 1) / down;
            for (int i = 0; i < across; ++i) {
                const int x0 = area.left() + area.width() * i / across;
                const int x1 = area.left() + area.width() * (i + 1) / across;
                const QRect cell(x0, y0, x1 - x0, y1 - y0);
                fill(out, cell, meanColour(src, cell));
            }
        }
    }
    return out;
}
