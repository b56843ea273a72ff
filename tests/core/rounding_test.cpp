/*
 * Tests whole-number and decimal rounding, both half away from zero, and counting and cutting text
 * by user-perceived characters.
 */
#include "core/Graphemes.h"
#include "core/Rounding.h"
#include <cmath>
#include <gtest/gtest.h>

TEST(Rounding, HalfAwayFromZeroAndRefusals)
{
    struct Case { double in; std::optional<int> out; };
    // Non-finite inputs and values beyond int range, such as 3e9 against a maximum of 2147483647,
    // give nullopt.
    const Case cases[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {2.5, 3}, {-2.5, -3}, {INFINITY, std::nullopt},
                          {NAN, std::nullopt}, {3e9, std::nullopt}, {-3e9, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfAway(c.in), c.out) << c.in;
    EXPECT_EQ(roundPixel(NAN), 0);
}

TEST(Rounding, Decimals)
{
    struct Case { double in; int decimals; double out; };
    // 1.25 to one decimal gives 1.3, because halves round away from zero.
    const Case cases[] = {{0.05, 1, 0.1}, {-0.05, 1, -0.1}, {1.25, 1, 1.3}, {0.0005, 3, 0.001}, {2.3449, 3, 2.345},
                          {1.0, 1, 1.0}, {0.333333, 3, 0.333}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundDecimals(c.in, c.decimals), c.out) << c.in;
}

TEST(Graphemes, CountsAndCutsUserCharacters)
{
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xBB\xF0\x9F\x87\xB3");   // one flag, two code points
    const QString combined = QString::fromUtf8("e\xCC\x81");                    // e + combining acute
    // The flag, the accented e and x make 3 user characters from 5 code points. Keeping 2 cuts off
    // x and sets cut.
    EXPECT_EQ(graphemeCount(flag + combined + "x"), 3);
    bool cut = false;
    EXPECT_EQ(firstGraphemes(flag + combined + "x", 2, &cut), flag + combined);
    EXPECT_TRUE(cut);
    EXPECT_EQ(firstGraphemes("abc", 3, &cut), "abc");
    EXPECT_FALSE(cut);
    EXPECT_EQ(firstGraphemes("", 0, &cut), "");
}
