/*
 * Checks how the bridge picks its port from the first option, an environment variable or a
 * fallback, and that two session tokens are 32-digit lowercase hex, differ, and compare equal only
 * to themselves.
 */
#include "bridge/BridgeSupport.h"
#include "support/TestEnv.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// An option value is rejected when it is 0, not a number, negative, above 65535 or has a leading
// space. The variable is then tried (0 or abc with 9100 gives 9100), and otherwise the fallback is
// used. A leading plus is accepted.
TEST(BridgePort, FirstOptionThenEnvironmentThenDefault)
{
    struct Case {
        QStringList args;
        const char* env;
        quint16 port;
    };
    const Case cases[] = {
        {{"quillfen", "--port", "9000"}, nullptr, 9000},
        {{"quillfen", "--port", "+9000"}, nullptr, 9000},
        {{"quillfen", "--port", "9000"}, "9100", 9000},
        {{"quillfen", "--port", "0"}, "9100", 9100},
        {{"quillfen", "--port", "abc"}, "9100", 9100},
        {{"quillfen", "--port", "-5"}, nullptr, 8763},
        {{"quillfen", "--port", "65536"}, nullptr, 8763},
        {{"quillfen", "--port", " 9000"}, nullptr, 8763},
        {{"quillfen", "--port"}, "9100", 9100},
        {{"quillfen", "--port", "abc", "--port", "9000"}, nullptr, 8763},  // only the first option counts
        {{"quillfen"}, "0", 8763},
        {{"quillfen"}, "+65535", 65535},
        {{"quillfen"}, "", 8763},
        {{"--port", "9001"}, nullptr, 9001},  // the program path is searched too
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        if (c.env)
            env.set("QUILLFEN_APP_PORT", c.env);
        else
            env.unset("QUILLFEN_APP_PORT");
        EXPECT_EQ(bridgePortFrom(c.args, "--port", "QUILLFEN_APP_PORT", 8763), c.port) << c.args.join(' ').toStdString();
    }
}

TEST(BridgeSupport, SessionTokenIs32HexDigitsAndDiffers)
{
    const auto a = bridgeMakeSessionToken();
    const auto b = bridgeMakeSessionToken();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(*a).hasMatch());
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(bridgeConstantTimeEqual(*a, *a));
    EXPECT_FALSE(bridgeConstantTimeEqual(*a, *b));
    // A 31-character prefix matches every character compared, yet it must still be unequal.
    EXPECT_FALSE(bridgeConstantTimeEqual(*a, a->left(31)));
    EXPECT_FALSE(bridgeConstantTimeEqual(*a, ""));
}
} // namespace
