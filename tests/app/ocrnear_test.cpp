/*
 * Checks ocrNearText, which turns recognised items near a point into one line. It keeps items
 * within the radius, nearest first, at most limit of them, each cut to a maximum length, joined
 * with " | ". While recognition is still running it returns a placeholder instead.
 */
#include "app/OcrNear.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Builds an item with a 10 by 10 size; distances are measured to the given point.
OcrTextItem at(const QString& text, double cx, double cy) { return {text, cx, cy, 10, 10}; }
}

TEST(OcrNear, PlaceholderUntilRecognitionDeliversThenEmpty)
{
    // Not done gives the placeholder even with no items; done with no items gives the empty text.
    EXPECT_EQ(ocrNearText({}, false, 0, 0, 220, 8), QStringLiteral("OCR\u2026"));
    EXPECT_EQ(ocrNearText({}, true, 0, 0, 220, 8), QString());
    // something recognised, but nothing near: empty, not the placeholder
    EXPECT_EQ(ocrNearText({at("far", 1000, 1000)}, true, 0, 0, 220, 8), QString());
}

TEST(OcrNear, RadiusIncludesItsEdgeOnly)
{
    const QList<OcrTextItem> items{at("edge", 100 + 220, 50), at("beyond", 100, 50 + 220.001),
                                   at("diagonal", 100 + 132, 50 + 176)};   // 3-4-5: exactly 220
    // The item at 220 is kept and the one at 220.001 dropped, so the radius includes its edge.
    EXPECT_EQ(ocrNearText(items, true, 100, 50, 220, 8), QStringLiteral("edge | diagonal"));
}

TEST(OcrNear, NearestFirstAndEqualDistancesInRecognitionOrder)
{
    const QList<OcrTextItem> items{at("b", 10, 0), at("far", 100, 0), at("a", -10, 0), at("c", 0, 10),
                                   at("near", 1, 1)};
    // near is √2 away. b, a and c are all 10 away and keep their input order, and far comes last
    // at 100.
    EXPECT_EQ(ocrNearText(items, true, 0, 0, 220, 8), QStringLiteral("near | b | a | c | far"));
}

TEST(OcrNear, LimitKeepsTheNearest)
{
    QList<OcrTextItem> items;
    for (int i = 9; i >= 1; --i)
        items << at(QString::number(i), i, 0);
    // Nine items at distances 9 down to 1. A limit of 8 drops the item at 9, and a limit of 0 or
    // less gives nothing.
    EXPECT_EQ(ocrNearText(items, true, 0, 0, 220, 8), QStringLiteral("1 | 2 | 3 | 4 | 5 | 6 | 7 | 8"));
    EXPECT_EQ(ocrNearText(items, true, 0, 0, 220, 2), QStringLiteral("1 | 2"));
    EXPECT_EQ(ocrNearText(items, true, 0, 0, 220, 0), QString());
    EXPECT_EQ(ocrNearText(items, true, 0, 0, 220, -1), QString());
}

TEST(OcrNear, LongTextsCutAtFortyTwoGraphemes)
{
    const QString forty2 = QString(42, QLatin1Char('x'));
    const QString forty3 = QString(43, QLatin1Char('y'));
    // 43 user-perceived characters that are 86 UTF-16 units: e + combining acute
    QString accented;
    for (int i = 0; i < 43; ++i)
        accented += QStringLiteral("e\u0301");
    // Chinese from outside the basic plane: two UTF-16 units each
    QString wide;
    for (int i = 0; i < 42; ++i)
        wide += QString::fromUcs4(U"\U00020000");

    struct Case { const char* name; QString text; QString expected; };
    // Lengths count user-perceived characters. 43 accented letters of two units each keep 42 of
    // them, which is 84 units, then an ellipsis. 42 characters outside the basic plane fill 84
    // units yet stay whole.
    const Case cases[] = {
        {"42 whole", forty2, forty2},
        {"43 cut", forty3, QString(42, QLatin1Char('y')) + QStringLiteral("\u2026")},
        {"combining marks count once", accented, accented.left(84) + QStringLiteral("\u2026")},
        {"surrogate pairs count once", wide, wide},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ocrNearText({at(c.text, 0, 0)}, true, 0, 0, 220, 8), c.expected) << c.name;
}
