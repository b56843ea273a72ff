#include "core/Rounding.h"
#include <cmath>
#include <limits>

std::optional<qint64> roundHalfAway64(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::round(value);   // std::round rounds halves away from zero
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(r);
}

std::optional<int> roundHalfAway(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::round(value);
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(r);
}

int roundPixel(double value)
{
    return roundHalfAway(value).value_or(0);
}

double roundDecimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const double f = std::pow(10.0, decimals);
    const double scaled = value * f;
    const double whole = std::trunc(scaled);
    // A value written as an exact half (0.05 at one decimal) is stored a hair off; treat near-halves as halves.
    if (std::fabs(std::fabs(scaled - whole) - 0.5) < 1e-9)
        return (whole + (scaled >= 0 ? 1.0 : -1.0)) / f;
    return std::round(scaled) / f;
}
