#include "platform/linux/TesseractStrayInk.h"
#include <algorithm>

namespace {
constexpr int kInk = 128;   // darker than this is ink on the prepared page

bool inkAt(const QImage& grey, int x, int y)
{
    return grey.constScanLine(y)[x] < kInk;
}
} // namespace

QList<QRect> strayInkBeside(const QImage& grey, const QList<TessLine>& lines)
{
    QList<QRect> out;
    const QRect page = grey.rect();
    for (const TessLine& line : lines) {
        out << QRect();
        const QRect box = line.box;
        const int hgt = box.height();
        if (line.text.isEmpty() || hgt < 6 || box.left() < 2)
            continue;
        // A glyph of this line has ink on the line's rows and may stick out by part of a line (a box without
        // ascenders is only as tall as its small letters); ink that runs on a whole line height above or below
        // is a border or a divider. Ink off the line's rows belongs to the lines above and below.
        const int reachTop = std::max(page.top(), box.top() - hgt), reachBottom = std::min(page.bottom(), box.bottom() + hgt);
        QRect search(box.left() - 2 * hgt, box.top(), 2 * hgt, hgt);
        search &= page;
        for (const TessLine& other : lines)
            if (&other != &line && other.box.intersects(search) && other.box.left() < box.left())
                search.setLeft(std::max(search.left(), other.box.right() + 1));
        if (search.width() < 2)
            continue;
        // Columns with ink, right to left from the line: the glyph is the run of inked columns nearest to the
        // line, after a gap of at least one clean column.
        int right = -1, left = -1, top = page.bottom(), bottom = -1;
        bool divider = false;
        for (int x = box.left() - 1; x >= search.left() && !divider; --x) {
            int colTop = -1, colBottom = -1;
            for (int y = search.top(); y <= search.bottom(); ++y) {
                if (!inkAt(grey, x, y))
                    continue;
                int a = y, b = y;
                while (a > reachTop && inkAt(grey, x, a - 1))
                    --a;
                while (b < reachBottom && inkAt(grey, x, b + 1))
                    ++b;
                divider |= a == reachTop || b == reachBottom;
                colTop = colTop < 0 ? a : std::min(colTop, a);
                colBottom = std::max(colBottom, b);
                y = b;
            }
            if (colTop < 0) {
                if (right >= 0)
                    break;   // the glyph ended
                continue;
            }
            if (x == box.left() - 1)
                break;   // ink touching the line is part of its own first glyph
            right = std::max(right, x);
            left = x;
            top = std::min(top, colTop);
            bottom = std::max(bottom, colBottom);
        }
        if (right < 0 || left == search.left() || divider)
            continue;
        const QRect ink(left, top, right - left + 1, bottom - top + 1);
        if (ink.height() < hgt / 3 || ink.height() * ink.width() < 6)
            continue;   // a speck, not a glyph
        out.last() = ink;
    }
    return out;
}

bool joinStrayInk(TessLine& line, const TessLine& ink)
{
    const QString text = ink.text.trimmed();
    if (text.isEmpty() || ink.confidence < kStrayInkMinConfidence)
        return false;
    const int gap = line.box.left() - (ink.box.x() + ink.box.width());
    const bool space = gap * 4 >= line.box.height();
    line.text = text + (space ? QStringLiteral(" ") : QString()) + line.text;
    line.box |= ink.box;
    ++line.words;
    line.weakestWord = std::min(line.weakestWord, ink.confidence);
    return true;
}
