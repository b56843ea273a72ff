#pragma once
#include <QString>
#include <optional>

// An optional sign and one or more ASCII digits, nothing else (no spaces); none when it does not fit in 64 bits.
std::optional<qint64> parseStrictInteger(const QString& text);
