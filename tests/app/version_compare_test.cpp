#include "app/VersionCompare.h"
#include <gtest/gtest.h>

namespace {
struct VersionCase {
    const char* a;
    const char* b;
    bool newer;
};

class IsNewerVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(IsNewerVersion, ComparesNumberByNumber)
{
    const VersionCase& c = GetParam();
    EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.newer) << c.a << " than " << c.b;
}

INSTANTIATE_TEST_SUITE_P(Cases, IsNewerVersion, ::testing::Values(
    // numbers compare as numbers, not as text
    VersionCase{"1.2.10", "1.2.9", true},
    VersionCase{"1.2.9", "1.2.10", false},
    VersionCase{"1.10", "1.9.9", true},
    // missing positions count as 0; equal is not newer
    VersionCase{"1.2", "1.2.0", false},
    VersionCase{"1.2.0", "1.2", false},
    VersionCase{"2.0", "2.0.0.1", false},
    VersionCase{"2.0.0.1", "2.0", true},
    VersionCase{"1.2.3", "1.2.3", false},
    // leading and trailing v, either case, and white space
    VersionCase{"V1.4", "v1.3.9", true},
    VersionCase{"v1.3.9", "V1.4", false},
    VersionCase{"  v2.1\n", "2.0", true},
    VersionCase{"vv3v", "2", true},
    // suffixes after "-" are dropped
    VersionCase{"v2.0.0-beta.1", "1.9.9", true},
    VersionCase{"2.0.0-rc1", "2.0.0", false},
    VersionCase{"2.0.0", "2.0.0-rc1", false},
    VersionCase{"-2.0", "1.0", true},
    // pieces that are not plain integers count as 0
    VersionCase{"1.3.x", "1.3.0", false},
    VersionCase{"1.3.1", "1.3.x", true},
    VersionCase{"1.+4", "1.3", true},
    VersionCase{"1. 4", "1.0", false},
    VersionCase{"1.4a", "1.0", false},
    VersionCase{"1.99999999999999999999", "1.0", false},
    VersionCase{"1.9223372036854775807", "1.9223372036854775806", true},
    // empty pieces are dropped, not counted as 0 in their place
    VersionCase{"1..5", "1.4", true},
    // nothing but white space is no version
    VersionCase{"   ", "0.0.1", false},
    VersionCase{"0.0.1", "", true},
    VersionCase{"", "", false}));

TEST(VersionNumbers, SplitsAsDescribed)
{
    EXPECT_EQ(versionNumbers(QStringLiteral(" v2.0.0-beta.1 ")), (QList<qint64>{2, 0, 0}));
    EXPECT_EQ(versionNumbers(QStringLiteral("1.-3")), (QList<qint64>{1}));
    EXPECT_EQ(versionNumbers(QStringLiteral("-")), (QList<qint64>{0}));
    EXPECT_EQ(versionNumbers(QStringLiteral("+7.x.-0")), (QList<qint64>{7, 0}));
    EXPECT_TRUE(versionNumbers(QStringLiteral("vV")).isEmpty());
}
} // namespace
