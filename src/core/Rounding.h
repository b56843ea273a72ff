#pragma once
#include <optional>
#include <QtGlobal>

// Every point-to-pixel conversion and every stored rounding goes through these: halves away from zero,
// non-finite or out-of-range values refused.
std::optional<qint64> roundHalfAway64(double value);
std::optional<int> roundHalfAway(double value);
// Like roundHalfAway, for callers that need a number whatever happens: 0 for refused values.
int roundPixel(double value);
// Rounded to a number of decimals, halves away from zero (for one- and three-decimal figures).
double roundDecimals(double value, int decimals);
