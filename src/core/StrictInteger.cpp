/*
 * Parses a signed decimal integer with no spaces or other characters, refusing values outside the
 * 64-bit range.
 */
#include "core/StrictInteger.h"
#include <limits>

std::optional<qint64> parseStrictInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the most negative value fits.
    qint64 value = 0;
    const qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Checked before value * 10 - digit: value must stay at or above (lowest + digit) / 10,
        // which C++ truncates toward zero, so the step cannot go below the minimum.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The value was built as a negative number, so the positive form of the qint64 minimum,
    // "9223372036854775808", has no positive counterpart and is refused.
    if (value == lowest)
        return std::nullopt;
    return -value;
}
