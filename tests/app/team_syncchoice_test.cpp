/*
 * Checks how sync settings are assembled by assembleSyncChoice from three sources: the settings
 * file's JSON, a token from the credential store, and the environment. Each SyncChoice holds mode,
 * share, hosts, token and project. The cases pin precedence (environment over store over file),
 * mode derivation, and the cleaning of hosts and project names. Separate tests cover reading the
 * environment variables and the helpers that turn shot names into URL path segments and pin ids
 * into text.
 */
#include "app/SyncChoice.h"
#include "app/TeamNames.h"
#include "support/TestEnv.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
// Invalid JSON gives an empty object, which counts as no settings.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// sources holds the settings object, the store token and the environment, in that order.
struct ChoiceCase {
    const char* name;
    SyncSources sources;
    SyncChoice want;
};

SyncChoice choice(const char* mode, const char* share, QStringList hosts, const char* token, const char* project)
{
    return {QString::fromUtf8(mode), QString::fromUtf8(share), hosts, QString::fromUtf8(token), QString::fromUtf8(project)};
}

TEST(SyncChoice, PrecedenceAndDerivation)
{
    // Derivation seen in the cases: a local, empty or missing mode becomes folder when a share is
    // set, and otherwise server when any host text is set. An unrecognised or capitalised mode
    // stays local without deriving. Hosts are split on commas, trimmed, and empties dropped. A
    // non-null environment value overrides the file even when it is empty, as the share in the
    // environment case shows.
    const ChoiceCase cases[] = {
        {"nothing at all", {}, choice("local", "", {}, "", "inbox")},
        {"local with a share wins over servers",
         {json(R"({"mode":"local","share_dir":"/srv/team","server_url":"http://a"})"), {}, {}},
         choice("folder", "/srv/team", {"http://a"}, "", "inbox")},
        {"local with two servers, comma and space",
         {json(R"({"mode":"local","share_dir":"","server_url":"http://a, http://b"})"), {}, {}},
         choice("server", "", {"http://a", "http://b"}, "", "inbox")},
        {"only commas and spaces: server without hosts",
         {json(R"({"server_url":" , ,\t,"})"), {}, {}}, choice("server", "", {}, "", "inbox")},
        {"hosts trimmed of spaces and tabs, trailing slash kept",
         {json(R"({"mode":"server","server_url":"\thttp://a/ ,,https://b:8443/x\t"})"), {}, {}},
         choice("server", "", {"http://a/", "https://b:8443/x"}, "", "inbox")},
        {"capital Server is no mode", {json(R"({"mode":"Server","server_url":"http://a"})"), {}, {}},
         choice("local", "", {"http://a"}, "", "inbox")},
        {"unknown mode derives nothing", {json(R"({"mode":"cloud","share_dir":"/s"})"), {}, {}},
         choice("local", "/s", {}, "", "inbox")},
        {"folder stays folder without a share", {json(R"({"mode":"folder"})"), {}, {}},
         choice("folder", "", {}, "", "inbox")},
        {"empty mode text keeps local", {json(R"({"mode":"","share_dir":"/s"})"), {}, {}},
         choice("folder", "/s", {}, "", "inbox")},
        {"non-text values are ignored",
         {json(R"({"mode":3,"share_dir":true,"server_url":["http://a"],"token":7,"project":null})"), {}, {}},
         choice("local", "", {}, "", "inbox")},
        {"legacy token in the file", {json(R"({"mode":"server","server_url":"http://a","token":"old"})"), {}, {}},
         choice("server", "", {"http://a"}, "old", "inbox")},
        {"store token wins over the file",
         {json(R"({"mode":"server","server_url":"http://a","token":"old"})"), QStringLiteral("kept"), {}},
         choice("server", "", {"http://a"}, "kept", "inbox")},
        {"environment wins over store and file",
         {json(R"({"mode":"folder","share_dir":"/s","server_url":"http://a","token":"old","project":"p"})"),
          QStringLiteral("kept"),
          {QStringLiteral("local"), QStringLiteral(""), QStringLiteral("http://env"), QStringLiteral("envtok"),
           QStringLiteral("envproj")}},
         choice("server", "", {"http://env"}, "envtok", "envproj")},
        {"project slashes become hyphens", {json(R"({"project":"a/b\\c"})"), {}, {}},
         choice("local", "", {}, "", "a-b-c")},
        {"empty project is inbox", {json(R"({"project":""})"), {}, {}}, choice("local", "", {}, "", "inbox")},
        {"project from the environment", {json(R"({"project":"file"})"), {}, {{}, {}, {}, {}, QStringLiteral("env")}},
         choice("local", "", {}, "", "env")},
    };
    for (const ChoiceCase& c : cases)
        EXPECT_EQ(assembleSyncChoice(c.sources), c.want) << c.name;
}

TEST(SyncChoice, ProjectNeverLeavesItsFolder)
{
    // Single and double dots fall back to inbox while a longer run of dots is kept; spaces,
    // slashes, backslashes, colons, tabs and control characters become hyphens, and non-ASCII
    // letters are kept.
    const std::pair<const char*, const char*> cases[] = {
        {"..", "inbox"},          {".", "inbox"},           {"../../etc", "..-..-etc"},
        {"a b", "a-b"},           {"我的项目", "我的项目"}, {"ok.v2_x-y", "ok.v2_x-y"},
        {"tab\there", "tab-here"}, {"nul\x01", "nul-"},     {"...", "..."},
        {"C:\\x", "C--x"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(cleanProjectName(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // letters beyond the basic plane stay one letter, not two replaced halves
    EXPECT_EQ(cleanProjectName(QString::fromUcs4(U"\U00020000x")), QString::fromUcs4(U"\U00020000x"));
}

TEST(SyncChoice, EnvironmentReadsTheProgramVariables)
{
    ScopedEnv env;
    // The share is read from a second variable name here, and the team URLs fall back to their
    // second name while the first is empty.
    env.set("QUILLFEN_MODE", "folder");
    env.set("BREVOK_SHARE_DIR", "/team");
    env.set("QUILLFEN_TEAM_URLS", "");
    env.set("TAVU_TEAM_URLS", "http://x,http://y");
    env.set("QUILLFEN_TEAM_TOKEN", "t");
    env.set("QUILLFEN_PROJECT_NAME", "p");
    const SyncEnvironment e = readSyncEnvironment();
    EXPECT_EQ(e.mode, QStringLiteral("folder"));
    EXPECT_EQ(e.share, QStringLiteral("/team"));
    EXPECT_EQ(e.teamUrls, QStringLiteral("http://x,http://y"));
    EXPECT_EQ(e.token, QStringLiteral("t"));
    EXPECT_EQ(e.project, QStringLiteral("p"));

    env.set("QUILLFEN_TEAM_URLS", "http://own");
    EXPECT_EQ(readSyncEnvironment().teamUrls, QStringLiteral("http://own"));
    env.set("QUILLFEN_TEAM_URLS", "");
    env.set("TAVU_TEAM_URLS", "");
    // With both URL variables empty, no team URL value is reported.
    EXPECT_FALSE(readSyncEnvironment().teamUrls);
}

TEST(TeamNames, PathSegmentsAndPinIds)
{
    // Shot names are percent-encoded into a single path segment: spaces, slashes, backslashes, ?
    // and # are escaped and UTF-8 bytes are encoded one by one, while hyphens and dots stay.
    const std::pair<const char*, const char*> segments[] = {
        {"tavu-20261216-154200.png", "tavu-20261216-154200.png"},
        {"shot 1.png", "shot%201.png"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd"},
        {"a\\b?c#d", "a%5Cb%3Fc%23d"},
        {"截图", "%E6%88%AA%E5%9B%BE"},
        {"tavu-1-2", "tavu-1-2"},
        {"", ""},
    };
    for (const auto& [in, want] : segments)
        EXPECT_EQ(urlPathSegment(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    // Dot and dot-dot give no segment at all.
    EXPECT_FALSE(urlPathSegment(QStringLiteral(".")));
    EXPECT_FALSE(urlPathSegment(QStringLiteral("..")));

    // Integral numbers print without a fraction, so 12.0 gives 12 while 1.5 stays; null, undefined
    // and booleans give 0.
    EXPECT_EQ(pinIdText(QJsonValue(3)), "3");
    EXPECT_EQ(pinIdText(QJsonValue(12.0)), "12");
    EXPECT_EQ(pinIdText(QJsonValue(1.5)), "1.5");
    EXPECT_EQ(pinIdText(QJsonValue(QStringLiteral("p-7"))), "p-7");
    EXPECT_EQ(pinIdText(QJsonValue()), "0");
    EXPECT_EQ(pinIdText(QJsonValue(QJsonValue::Undefined)), "0");
    EXPECT_EQ(pinIdText(QJsonValue(true)), "0");
}
} // namespace
