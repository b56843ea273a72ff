#include "core/Log.h"
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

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
        LogSafeCase{"backslash_kept", QStringLiteral("C:\\dir"), QStringLiteral("C:\\dir")},
        LogSafeCase{"escape_and_nul", QString::fromUtf8("\x1b[2J\0x", 6), QStringLiteral("\\x1b[2J\\x00x")},
        LogSafeCase{"c1_next_line", QString(QChar(0x85)), QStringLiteral("\\x85")},
        LogSafeCase{"line_separator", QString(QChar(0x2028)), QStringLiteral("\\u2028")},
        LogSafeCase{"empty", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogSafe, SecondPassChangesNothing)
{
    const QString once = logSafe(QStringLiteral("a\nb\x1b c\\n"));
    EXPECT_EQ(logSafe(once), once);
}

TEST(QuillfenLog, AForgedLineInsideAValueStaysOnItsLine)
{
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    quillfenLog(QStringLiteral("tavu-bridge pick: url=") + QStringLiteral("x\ntavu-bridge: forged"));
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    EXPECT_EQ(capture.readAll(), QByteArray("tavu-bridge pick: url=x\\ntavu-bridge: forged\n"));
}
}  // namespace
