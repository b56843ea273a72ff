/*
 * Checks quillfenEnv over combinations of QUILLFEN_REDACT and BREVOK_REDACT being set, empty or
 * unset. A non-empty QUILLFEN_ value wins, an empty one falls back to the BREVOK_ value, and empty
 * or unset on both sides gives no value.
 */
#include "core/Env.h"
#include "support/TestEnv.h"
#include <gtest/gtest.h>

namespace {
struct EnvCase {
    const char* name;
    const char* current;   // nullptr = unset
    const char* legacy;
    std::optional<QString> expected;
};

class QuillfenEnvTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(QuillfenEnvTest, PrefersCurrentPrefixAndSkipsEmptyValues)
{
    const EnvCase& c = GetParam();
    ScopedEnv env;
    c.current ? env.set("QUILLFEN_REDACT", QString::fromUtf8(c.current)) : env.unset("QUILLFEN_REDACT");
    c.legacy ? env.set("BREVOK_REDACT", QString::fromUtf8(c.legacy)) : env.unset("BREVOK_REDACT");
    EXPECT_EQ(quillfenEnv(QStringLiteral("REDACT")), c.expected);
}

// Each case is named after its name field, so a failure reports which combination broke.
INSTANTIATE_TEST_SUITE_P(Prefixes, QuillfenEnvTest,
    ::testing::Values(EnvCase{"current_only", "1", nullptr, QStringLiteral("1")},
                      EnvCase{"both_current_wins", "a", "b", QStringLiteral("a")},
                      EnvCase{"empty_current_falls_back", "", "1", QStringLiteral("1")},
                      EnvCase{"both_empty", "", "", std::nullopt},
                      EnvCase{"legacy_only", nullptr, "x", QStringLiteral("x")},
                      EnvCase{"neither", nullptr, nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
