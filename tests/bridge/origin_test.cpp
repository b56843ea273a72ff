/*
 * Exercises the origin policy functions. bridgeHeaderSafe and bridgeExtensionIdOK check single
 * values. bridgeNormalizeOrigin reduces an origin to scheme, host and optional port, or refuses
 * it. bridgeExtensionId reads an id from environment variables, then from a config file.
 * bridgeAllowOrigins unites that id's origin with the valid keys of a bindings file, and
 * bridgeClassifyOrigin judges a request's Origin against that set. The BridgeOriginFiles fixture
 * deletes both files around each test and holds a ScopedEnv, so file and variable changes stay
 * inside one test.
 */
#include "bridge/BridgeOrigin.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Thirty-two lowercase letters from a to p. The id checks below accept only this length and this
// alphabet.
const QString kId = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

// Tests write real files under the running user's home directory, in the same place the code under
// test reads them.
QString dotFile(const QString& name)
{
    return QDir::homePath() + "/.quillfen/" + name;
}

class BridgeOriginFiles : public testing::Test {
protected:
    // Removing first stops files left by an earlier run from deciding the results.
    void SetUp() override
    {
        QFile::remove(dotFile("config.json"));
        QFile::remove(dotFile("projects.json"));
    }
    // Cleanup is the same removal, so files written by a test do not outlive it.
    void TearDown() override { SetUp(); }
    ScopedEnv env;
};

TEST(BridgeOrigin, HeaderSafeAndExtensionId)
{
    EXPECT_TRUE(bridgeHeaderSafe("http://a"));
    // Empty text, CR, LF and comma are refused; NUL is refused on the next line.
    for (const char* bad : {"", "a\rb", "a\nb", "a,b"})
        EXPECT_FALSE(bridgeHeaderSafe(bad)) << bad;
    EXPECT_FALSE(bridgeHeaderSafe(QString("a") + QChar(0) + "b"));

    EXPECT_TRUE(bridgeExtensionIdOK(kId));
    // 31 and 33 characters fail. Capital 'A' and the letter 'q' fall outside the accepted a–p
    // range.
    EXPECT_FALSE(bridgeExtensionIdOK(kId.left(31)));
    EXPECT_FALSE(bridgeExtensionIdOK(kId + "a"));
    EXPECT_FALSE(bridgeExtensionIdOK("Abcdefghijklmnopabcdefghijklmnop"));
    EXPECT_FALSE(bridgeExtensionIdOK("qbcdefghijklmnopabcdefghijklmnop"));
}

// Normalising trims spaces, drops a single trailing slash and lowercases an http(s) scheme and
// host. For chrome-extension, the scheme and id must already be lowercase and the id valid. Ports
// stay as written, including 80. Host names are not checked against anything, so look-alike hosts
// and a trailing dot pass. Userinfo, path, query, fragment, backslash, comma, a missing scheme or
// host, and a port above 65535 all give nullopt.
TEST(BridgeOrigin, NormalizesOrRefuses)
{
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"  chrome-extension://" + kId + "/ ", "chrome-extension://" + kId},
        {"chrome-extension://" + kId, "chrome-extension://" + kId},
        {"chrome-extension://" + kId + "//", std::nullopt},
        {"chrome-extension://" + kId.toUpper(), std::nullopt},
        {"CHROME-EXTENSION://" + kId, std::nullopt},
        {"HTTP://LocalHost:3000/", "http://localhost:3000"},
        {"https://127.0.0.1:8443/", "https://127.0.0.1:8443"},
        {"http://localhost:80", "http://localhost:80"},
        {"http://localhost", "http://localhost"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://trusted.example.com.evil.com", "http://trusted.example.com.evil.com"},
        {"http://example.com.", "http://example.com."},
        {"http://localhost:3000/app", std::nullopt},
        {"http://user@localhost", std::nullopt},
        {"http://:@localhost", std::nullopt},
        {"http://trusted.example.com@evil.com", std::nullopt},
        {"http://localhost?x=1", std::nullopt},
        {"http://localhost#f", std::nullopt},
        {"ftp://localhost", std::nullopt},
        {"null", std::nullopt},
        {"*", std::nullopt},
        {"", std::nullopt},
        {"http://a, http://b", std::nullopt},
        {"http://a\\b", std::nullopt},
        {"http://", std::nullopt},
        {"localhost:3000", std::nullopt},
        {"My App", std::nullopt},
        {"http://localhost:99999", std::nullopt},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(bridgeNormalizeOrigin(in), out) << in.toStdString();
}

TEST_F(BridgeOriginFiles, ExtensionIdFromEnvironmentThenConfigFile)
{
    // With neither variable nor file, there is no id.
    EXPECT_EQ(bridgeExtensionId(), std::nullopt);
    writeTestFile(dotFile("config.json"), R"({"extension_id":"ppppppppppppppppppppppppppppppppp"})");
    // The file's id must pass the same 32-letter check, or it is ignored.
    EXPECT_EQ(bridgeExtensionId(), std::nullopt);  // 33 letters
    writeTestFile(dotFile("config.json"), R"({"extension_id":"pppppppppppppppppppppppppppppppp"})");
    EXPECT_EQ(bridgeExtensionId(), QString(32, u'p'));
    env.set("QUILLFEN_EXTENSION_ID", "invalid");
    EXPECT_EQ(bridgeExtensionId(), QString(32, u'p'));  // a bad variable falls back to the file
    env.set("BREVOK_EXTENSION_ID", kId);
    EXPECT_EQ(bridgeExtensionId(), QString(32, u'p'));  // the first variable set decides, even when invalid
    env.unset("QUILLFEN_EXTENSION_ID");
    EXPECT_EQ(bridgeExtensionId(), kId);
    writeTestFile(dotFile("config.json"), "not json");
    env.unset("BREVOK_EXTENSION_ID");
    // An unparseable config file counts as no id.
    EXPECT_EQ(bridgeExtensionId(), std::nullopt);
}

// Only binding keys that normalise join the set, and they join in normalised form: "My App" is
// dropped, the trailing slash goes and the host is lowercased. The chrome-extension binding is
// left out even though its id is well formed. A bindings array instead of an object adds nothing.
TEST_F(BridgeOriginFiles, AllowedOriginsComeFromExtensionAndBindings)
{
    EXPECT_TRUE(bridgeAllowOrigins().isEmpty());
    env.set("QUILLFEN_EXTENSION_ID", kId);
    writeTestFile(dotFile("projects.json"), R"({"bindings":{
        "https://127.0.0.1:8443/":"/p1", "http://localhost:80":"/p2", "My App":"/p3",
        "chrome-extension://pppppppppppppppppppppppppppppppp":"/p4", "http://Trusted.Example.com":"/p5"}})");
    EXPECT_EQ(bridgeAllowOrigins(), (QSet<QString>{"chrome-extension://" + kId, "https://127.0.0.1:8443",
                                                   "http://localhost:80", "http://trusted.example.com"}));
    writeTestFile(dotFile("projects.json"), R"({"bindings":["http://a"]})");
    EXPECT_EQ(bridgeAllowOrigins(), QSet<QString>{"chrome-extension://" + kId});
}

TEST_F(BridgeOriginFiles, ClassifiesAndEchoesTheValueAsReceived)
{
    writeTestFile(dotFile("projects.json"), R"({"bindings":{"http://localhost:80":"/p","https://app.example.com":"/q"}})");
    struct Case {
        std::optional<QString> origin;
        bool allow;
        std::optional<QString> echo;
    };
    const Case cases[] = {
        {std::nullopt, true, std::nullopt},
        {"http://localhost:80", true, "http://localhost:80"},
        {"HTTP://LOCALHOST:80/", true, "HTTP://LOCALHOST:80/"},
        {"http://localhost", false, std::nullopt},
        {"https://app.example.com.evil.com", false, std::nullopt},
        {"https://app.example.com.", false, std::nullopt},
        {"https://app.example.com:443", false, std::nullopt},
        {"https://evil.com@app.example.com", false, std::nullopt},
        {"null", false, std::nullopt},
        {"*", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const OriginDecision d = bridgeClassifyOrigin(c.origin);
        EXPECT_EQ(d.allow, c.allow) << c.origin.value_or("<none>").toStdString();
        EXPECT_EQ(d.echo, c.echo) << c.origin.value_or("<none>").toStdString();
    }
    // A binding saved while running applies to the next request.
    writeTestFile(dotFile("projects.json"), R"({"bindings":{"http://localhost":"/p"}})");
    EXPECT_TRUE(bridgeClassifyOrigin(QString("http://localhost")).allow);
}

// A missing Host passes. Otherwise the host must be a loopback name (case-insensitive), and the
// port must equal the server's. A host without a port passes only when the server port is 80, as
// the last check shows.
TEST(BridgeOrigin, HostMustNameThisServer)
{
    EXPECT_TRUE(bridgeHostAllowed(std::nullopt, 8763));
    for (const char* ok : {"127.0.0.1:8763", "localhost:8763", "LOCALHOST:8763", "[::1]:8763"})
        EXPECT_TRUE(bridgeHostAllowed(QString(ok), 8763)) << ok;
    for (const char* bad : {"evil.com:8763", "127.0.0.1", "localhost", "127.0.0.1:8764", "localhost.evil.com:8763",
                            "127.0.0.1:8763.evil.com", "", "0.0.0.0:8763"})
        EXPECT_FALSE(bridgeHostAllowed(QString(bad), 8763)) << bad;
    EXPECT_TRUE(bridgeHostAllowed(QString("localhost"), 80));
}
} // namespace
