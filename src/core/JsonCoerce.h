#pragma once
#include <QJsonValue>
#include <QVariant>
#include <optional>

// A loosely typed JSON number as an integer: fractions cut toward zero, strict decimal texts, else 0.
qint64 jsonInt(const QJsonValue& value);
qint64 jsonInt(const QVariant& value);
// A number rounded half away from zero; none for texts, non-finite values and values beyond 64 bits.
std::optional<qint64> cgInt(const QJsonValue& value);
std::optional<qint64> cgInt(const QVariant& value);
