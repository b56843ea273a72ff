/*
 * Turns JSON or variant values of loose type into 64-bit integers. jsonInt never fails: fractions
 * are cut toward zero, strict decimal texts are parsed and anything unusable gives 0. cgInt rounds
 * halves away from zero instead, and answers none for texts, other types and numbers that do not
 * fit.
 */
#include "core/JsonCoerce.h"
#include "core/Rounding.h"
#include "core/StrictInteger.h"
#include <cmath>
#include <limits>

namespace {
qint64 truncateToInt(double d)
{
    // NaN and infinities give 0 like any other unusable value.
    if (!std::isfinite(d))
        return 0;
    const double t = std::trunc(d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0)
        return 0;
    return static_cast<qint64>(t);
}

qint64 strictDecimal(const QString& s)
{
    // A text with spaces, a fraction or too many digits gives 0, for example " 12" or "1.5".
    return parseStrictInteger(s).value_or(0);
}
} // namespace

qint64 jsonInt(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isDouble()) {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return truncateToInt(value.toDouble());
    }
    if (value.isString())
        return strictDecimal(value.toString());
    return 0;
}

qint64 jsonInt(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // An unsigned value above the qint64 maximum gives 0 rather than wrapping to a negative
        // number.
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? 0 : value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return truncateToInt(value.toDouble());
    case QMetaType::QString:
        return strictDecimal(value.toString());
    case QMetaType::QJsonValue:
        return jsonInt(value.toJsonValue());
    default:
        return 0;
    }
}

std::optional<qint64> cgInt(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (!value.isDouble())
        return std::nullopt;
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    // 2.5 gives 3 and -2.5 gives -3; NaN, infinities and values at 2^63 or beyond give none.
    return roundHalfAway64(value.toDouble());
}

std::optional<qint64> cgInt(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return roundHalfAway64(value.toDouble());
    case QMetaType::QJsonValue:
        return cgInt(value.toJsonValue());
    // Unlike jsonInt, texts and unsigned 64-bit values fall through to none here.
    default:
        return std::nullopt;
    }
}
