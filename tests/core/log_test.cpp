#include "core/Log.h"
#include <gtest/gtest.h>

namespace {
struct LogSafeCase {
    const char* name;
    QString input;
    QString expected;
};

class LogSafeTest : public ::testing::TestWithParam<LogSafeCase> {};

TEST_P(LogSafeTest, EscapesWhatCouldStartAForgedLine)
{
    EXPECT_EQ(logSafe(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, LogSafeTest,
    ::testing::Values(
        LogSafeCase{"plain_kept", QStringLiteral("build — xterm 构建 Tiếng"), QStringLiteral("build — xterm 构建 Tiếng")},
        LogSafeCase{"newline_and_return", QStringLiteral("a\nquillfen: forged\r"), QStringLiteral("a\\nquillfen: forged\\r")},
        LogSafeCase{"tab", QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        LogSafeCase{"backslash_doubled", QStringLiteral("a\\nb"), QStringLiteral("a\\\\nb")},
        LogSafeCase{"escape_and_nul", QString::fromUtf8("\x1b[2J\0x", 6), QStringLiteral("\\x1b[2J\\x00x")},
        LogSafeCase{"c1_next_line", QString(QChar(0x85)), QStringLiteral("\\x85")},
        LogSafeCase{"line_separator", QString(QChar(0x2028)), QStringLiteral("\\u2028")},
        LogSafeCase{"empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
