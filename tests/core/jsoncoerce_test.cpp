/*
 * Tests jsonInt, which coerces loose JSON or QVariant values to qint64 and yields 0 for anything
 * it refuses, and cgInt, which rounds halves away from zero and yields nullopt instead.
 */
#include "core/JsonCoerce.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

namespace {
QJsonValue parsed(const char* json)
{
    // fromJson accepts only an array or an object at the top, so the literal is wrapped as "[...]"
    // and element 0 is taken; a parse failure gives an empty array, whose at(0) is Undefined.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

TEST(JsonInt, CoercesLooseValues)
{
    struct Case { const char* json; qint64 expected; };
    // Fractions truncate toward zero (-3.9 gives -3), and 9007199254740993, which is 2^53+1, must
    // come back exact.
    const Case cases[] = {
        {"7.9", 7}, {"-3.9", -3}, {"true", 1}, {"false", 0}, {"\"42\"", 42}, {"\"+42\"", 42}, {"\"-7\"", -7},
        {"\" 42\"", 0}, {"\"4.2\"", 0}, {"\"99999999999999999999\"", 0}, {"\"\"", 0}, {"null", 0},
        {"[1]", 0}, {"{}", 0}, {"1e30", 0}, {"9007199254740993", 9007199254740993LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonInt(parsed(c.json)), c.expected) << c.json;
    EXPECT_EQ(jsonInt(QJsonValue(QJsonValue::Undefined)), 0);
    EXPECT_EQ(jsonInt(QVariant()), 0);
    EXPECT_EQ(jsonInt(QVariant(7.9)), 7);
    EXPECT_EQ(jsonInt(QVariant(QStringLiteral("12"))), 12);
}

TEST(CgInt, RoundsHalvesAwayAndRefusesTheRest)
{
    struct Case { QVariant value; std::optional<qint64> expected; };
    const Case cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {7, 7}, {true, 1}, {QStringLiteral("7"), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt},
        {1e30, std::nullopt}, {QVariant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cgInt(c.value), c.expected) << c.value.toString().toStdString();
    EXPECT_EQ(cgInt(parsed("2.5")), 3);
    EXPECT_EQ(cgInt(parsed("\"2\"")), std::nullopt);
}
} // namespace
