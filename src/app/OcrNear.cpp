/*
 * Collects the recognised texts whose centres lie within radius of a point and joins at most limit
 * of them, nearest first.
 */
#include "app/OcrNear.h"
#include "core/Graphemes.h"
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

QString ocrNearText(const QList<OcrTextItem>& items, bool done, int x, int y, double radius, int limit)
{
    if (items.isEmpty())
        return done ? QString() : QStringLiteral("OCR\u2026");
    std::vector<std::pair<double, const OcrTextItem*>> near;
    for (const OcrTextItem& item : items) {
        // Distance runs from each item's centre to the point, in the radius's units; an item
        // exactly at the radius counts as near.
        const double d = std::hypot(item.cx - double(x), item.cy - double(y));
        if (d <= radius)
            near.emplace_back(d, &item);
    }
    // The stable sort keeps input order among equal distances.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList texts;
    for (const auto& [d, item] : near) {
        // A limit of zero or less yields an empty string.
        if (texts.size() >= limit)
            break;
        bool cut = false;
        const QString head = firstGraphemes(item->text, 42, &cut);
        texts << (cut ? head + QStringLiteral("\u2026") : item->text);
    }
    return texts.join(QStringLiteral(" | "));
}
