/*
 * Checks that parseStrictInteger accepts only an optional sign followed by decimal digits within
 * qint64, min and max included, and refuses blanks, spaces, hex, exponents and one past max.
 */
#include "core/StrictInteger.h"
#include <gtest/gtest.h>
#include <limits>

TEST(StrictInteger, ParsesSignedDecimalIntegersOnly)
{
    EXPECT_EQ(parseStrictInteger("3"), 3);
    EXPECT_EQ(parseStrictInteger("+3"), 3);
    EXPECT_EQ(parseStrictInteger("-3"), -3);
    EXPECT_EQ(parseStrictInteger("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseStrictInteger("9223372036854775807"), std::numeric_limits<qint64>::max());
    for (const char* bad : {"", "+", "-", "1.0", " 1", "1 ", "0x1", "abc", "9223372036854775808", "1e3"})
        EXPECT_EQ(parseStrictInteger(bad), std::nullopt) << bad;
}
