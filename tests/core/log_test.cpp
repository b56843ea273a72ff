/*
 * Tests logSafe, which escapes control and line-breaking characters so a value cannot start a new
 * log line, and quillfenLog's use of it on stderr. Also tests LogRepeatLimiter, which holds back
 * repeated lines within a time window, and logSafeAddress, which strips a URL's query and
 * fragment.
 */
#include "core/Log.h"
#include "core/LogRepeatLimiter.h"
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace {
// The name becomes the suffix of each generated test's name, through the lambda below.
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
    // A backslash is never escaped, so the output holds only printable text and a second pass
    // leaves it alone.
    const QString once = logSafe(QStringLiteral("a\nb\x1b c\\n"));
    EXPECT_EQ(logSafe(once), once);
}

TEST(QuillfenLog, AForgedLineInsideAValueStaysOnItsLine)
{
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    // Flushing first keeps earlier buffered output out of the capture. Fd 2 is saved with dup,
    // pointed at the temp file, then restored.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    quillfenLog(QStringLiteral("tavu-bridge pick: url=") + QStringLiteral("x\ntavu-bridge: forged"));
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    // The embedded newline is escaped and quillfenLog adds one newline at the end, so the whole
    // message stays on one line.
    EXPECT_EQ(capture.readAll(), QByteArray("tavu-bridge pick: url=x\\ntavu-bridge: forged\n"));
}
}  // namespace

TEST(LogRepeatLimiter, RepeatedLinesAreHeldAndSummedUpOnceTheWindowEnds)
{
    using namespace std::chrono;
    LogRepeatLimiter limiter(3, seconds(60));
    const LogRepeatLimiter::Clock::time_point t0{};
    const QString line = QStringLiteral("tavu-bridge: header timeout 10s, dropping connection");
    int written = 0;
    // 1000 copies sent 50 ms apart span 49.95 s, all inside the 60 s window, so only the allowance
    // of 3 is written.
    for (int i = 0; i < 1000; ++i)
        written += static_cast<int>(limiter.admit(line, t0 + milliseconds(i * 50)).size());
    EXPECT_EQ(written, 3);
    // Other lines are not held back by the flood.
    EXPECT_EQ(limiter.admit(QStringLiteral("quillfen: something else"), t0 + seconds(50)),
              QStringList{QStringLiteral("quillfen: something else")});
    // After the window: the count of held lines, then the line itself again.
    EXPECT_EQ(limiter.admit(line, t0 + seconds(61)),
              QStringList({line + QStringLiteral(" (997 more like this in 60 s)"), line}));
    // A line that never went over its allowance leaves no summary behind.
    EXPECT_EQ(limiter.admit(QStringLiteral("x"), t0 + seconds(200)).size(), 1);
}

TEST(LogRepeatLimiter, EverDifferentLinesAreNotKeptWithoutBound)
{
    using namespace std::chrono;
    LogRepeatLimiter limiter(1, seconds(60));
    const LogRepeatLimiter::Clock::time_point t0{};
    // Each distinct text is its own first occurrence, so with an allowance of 1 every line passes.
    for (int i = 0; i < 5000; ++i)
        EXPECT_EQ(limiter.admit(QStringLiteral("line %1").arg(i), t0 + milliseconds(i)).size(), 1);
}

TEST(LogSafeAddress, QueryAndFragmentAreDropped)
{
    // Everything from the first '?' or '#' is dropped. In the second case '#' comes first, and in
    // the fourth the newline before '?' is kept and escaped.
    const std::pair<QString, QString> cases[] = {
        {"https://app.example/orders?id=42&token=s3cret#row-7", "https://app.example/orders"},
        {"https://app.example/#/settings?key=abc", "https://app.example/"},
        {"http://localhost:3000/page", "http://localhost:3000/page"},
        {"https://a.example/x\n?q", "https://a.example/x\\n"},
        {"", ""},
    };
    for (const auto& [address, logged] : cases)
        EXPECT_EQ(logSafeAddress(address), logged) << address.toStdString();
}
