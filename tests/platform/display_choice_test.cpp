#include "platform/linux/DisplayChoice.h"
#include <gtest/gtest.h>

TEST(DisplayChoice, ByIdThenBySizeThenFirst)
{
    const QList<DisplayInfo> displays{{7, QStringLiteral("laptop"), QRectF(0, 0, 1512, 982), 2.0},
                                      {9, QStringLiteral("external"), QRectF(1512, 0, 1920, 1080), 1.0}};
    struct Case { quint32 id; QSizeF wanted; quint32 expected; };
    const Case cases[] = {
        {9, {1512, 982}, 9},      // the id wins over the size
        {0, {1920, 1080}, 9},     // no id: the size
        {0, {1921.9, 1080}, 9},   // within 2 points
        {0, {1922, 1080}, 7},     // exactly 2 points off is no match: the first display
        {3, {800, 600}, 7},
    };
    for (const Case& c : cases) {
        const auto d = chooseDisplay(displays, c.id, c.wanted);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->id, c.expected) << c.id << " " << c.wanted.width();
    }
    EXPECT_FALSE(chooseDisplay({}, 0, {100, 100}).has_value());
}
