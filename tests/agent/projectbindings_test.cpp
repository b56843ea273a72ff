#include "AgentTestEnv.h"
#include "agent/ProjectBindings.h"
#include "core/JsonFile.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct NormalizeCase {
    const char* name;
    QString input;
    QString expected;
};

class NormalizeTargetTest : public ::testing::TestWithParam<NormalizeCase> {};

} // namespace

TEST_P(NormalizeTargetTest, KeepsOriginAsWritten)
{
    EXPECT_EQ(normalizeTarget(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NormalizeTargetTest,
    ::testing::Values(
        NormalizeCase{"mixed_case_port_path_query_fragment", QStringLiteral("  HTTPS://My.Example.COM:8443/a/B?q=1#Top \n"),
                      QStringLiteral("HTTPS://My.Example.COM:8443")},
        NormalizeCase{"no_port_no_trailing_slash", QStringLiteral("https://example.com/path/"), QStringLiteral("https://example.com")},
        NormalizeCase{"bare_origin", QStringLiteral("http://localhost"), QStringLiteral("http://localhost")},
        NormalizeCase{"explicit_default_port_kept", QStringLiteral("http://example.com:80/"), QStringLiteral("http://example.com:80")},
        NormalizeCase{"port_in_decimal", QStringLiteral("http://example.com:0080"), QStringLiteral("http://example.com:80")},
        NormalizeCase{"empty_port_is_none", QStringLiteral("http://example.com:/x"), QStringLiteral("http://example.com")},
        NormalizeCase{"query_without_path", QStringLiteral("http://example.com?x=1"), QStringLiteral("http://example.com")},
        NormalizeCase{"fragment_without_path", QStringLiteral("http://example.com#x"), QStringLiteral("http://example.com")},
        NormalizeCase{"ipv6_with_port", QStringLiteral("http://[::1]:3000/app"), QStringLiteral("http://[::1]:3000")},
        NormalizeCase{"ipv6_without_port", QStringLiteral("http://[FE80::1]/"), QStringLiteral("http://[FE80::1]")},
        NormalizeCase{"userinfo_dropped", QStringLiteral("https://user:secret@Host.test:9/x"), QStringLiteral("https://Host.test:9")},
        NormalizeCase{"at_sign_in_path_kept_out", QStringLiteral("https://host.test/@me"), QStringLiteral("https://host.test")},
        NormalizeCase{"extension_origin", QStringLiteral("chrome-extension://abcdefgh/popup.html"),
                      QStringLiteral("chrome-extension://abcdefgh")},
        NormalizeCase{"window_title", QStringLiteral("  Settings — My App  "), QString::fromUtf8("Settings \xE2\x80\x94 My App")},
        NormalizeCase{"no_scheme_separator", QStringLiteral("about:blank"), QStringLiteral("about:blank")},
        NormalizeCase{"empty_host", QStringLiteral("file:///tmp/index.html"), QStringLiteral("file:///tmp/index.html")},
        NormalizeCase{"nothing_after_separator", QStringLiteral(" http:// "), QStringLiteral("http://")},
        NormalizeCase{"only_userinfo", QStringLiteral("http://user@/x"), QStringLiteral("http://user@/x")},
        NormalizeCase{"space_does_not_parse", QStringLiteral("my app://thing"), QStringLiteral("my app://thing")},
        NormalizeCase{"bad_port", QStringLiteral("http://host:abc/x"), QStringLiteral("http://host:abc/x")},
        NormalizeCase{"port_too_large", QStringLiteral("http://host:70000"), QStringLiteral("http://host:70000")},
        NormalizeCase{"unclosed_ipv6", QStringLiteral("http://[::1/x"), QStringLiteral("http://[::1/x")},
        NormalizeCase{"no_scheme", QStringLiteral("://host/x"), QStringLiteral("://host/x")},
        NormalizeCase{"empty", QStringLiteral("   "), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

QJsonObject note(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

struct TargetCase {
    const char* name;
    QByteArray note;
    QString expected;
};

class BindingTargetTest : public ::testing::TestWithParam<TargetCase> {};

} // namespace

TEST_P(BindingTargetTest, FirstPageOriginThenWindowThenApp)
{
    EXPECT_EQ(bindingTarget(note(GetParam().note)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, BindingTargetTest,
    ::testing::Values(
        TargetCase{"second_pin_has_the_page",
                   R"({"pins":[{"id":1},{"id":2,"page":{"url":"https://Shop.test:8080/cart?x=1"}}],
                       "window":{"title":"Cart"},"app":{"name":"Browser"}})",
                   QStringLiteral("https://Shop.test:8080")},
        TargetCase{"first_page_wins",
                   R"({"pins":[{"page":{"url":"http://a.test/1"}},{"page":{"url":"http://b.test/2"}}]})",
                   QStringLiteral("http://a.test")},
        TargetCase{"blank_page_falls_to_window",
                   R"({"pins":[{"page":{"url":"about:blank"}}],"window":{"title":"  Editor  "},"app":{"name":"App"}})",
                   QStringLiteral("Editor")},
        TargetCase{"page_without_separator_passed_over",
                   R"({"pins":[{"page":{"url":"about:blank"}},{"page":{"url":"http://later.test/"}}]})",
                   QStringLiteral("http://later.test")},
        TargetCase{"unparsed_address_used_whole",
                   R"({"pins":[{"page":{"url":"  odd scheme://x/y "}}],"window":{"title":"W"}})",
                   QStringLiteral("odd scheme://x/y")},
        TargetCase{"url_not_text_passed_over", R"({"pins":[{"page":{"url":5}}],"window":{"title":"W"}})",
                   QStringLiteral("W")},
        TargetCase{"pins_not_a_list", R"({"pins":{"page":{"url":"http://x.test"}},"window":{"title":"W"}})",
                   QStringLiteral("W")},
        TargetCase{"blank_title_falls_to_app", R"({"window":{"title":"   "},"app":{"name":" Terminal "}})",
                   QStringLiteral("Terminal")},
        TargetCase{"title_not_text", R"({"window":{"title":7},"app":{"name":"Terminal"}})", QStringLiteral("Terminal")},
        TargetCase{"nothing", R"({"window":{"title":" "},"app":{"name":""}})", QString()},
        TargetCase{"empty_note", R"({})", QString()}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class ProjectBindingsTest : public AgentTest {
protected:
    QString projectsPath() const { return userFile(QStringLiteral(".quillfen/projects.json")); }
    void writeProjects(const QByteArray& bytes) { writeTestFile(projectsPath(), bytes); }
    QJsonObject storedProjects() const { return readJsonObjectFile(projectsPath()).value_or(QJsonObject()); }
};

} // namespace

TEST_F(ProjectBindingsTest, LookupByOriginThenByTextAsWritten)
{
    writeProjects(R"({"bindings":{
        "https://App.test:8443":"/src/app",
        "https://hand.test/written/by/hand":"/src/hand",
        "Editor":"/src/editor",
        "http://number.test":42,
        "http://empty.test":""}})");
    EXPECT_EQ(lookupFolder(QStringLiteral("  https://App.test:8443/deep/page?q=1  ")), QStringLiteral("/src/app"));
    EXPECT_EQ(lookupFolder(QStringLiteral("https://app.test:8443/")), std::nullopt);   // case is kept
    EXPECT_EQ(lookupFolder(QStringLiteral("https://hand.test/written/by/hand")), QStringLiteral("/src/hand"));
    EXPECT_EQ(lookupFolder(QStringLiteral(" Editor ")), QStringLiteral("/src/editor"));
    EXPECT_EQ(lookupFolder(QStringLiteral("http://number.test")), std::nullopt);
    EXPECT_EQ(lookupFolder(QStringLiteral("http://empty.test")), std::nullopt);
    EXPECT_EQ(lookupFolder(QStringLiteral("Unbound")), std::nullopt);
}

TEST_F(ProjectBindingsTest, LookupFindsNothingInUnreadableFiles)
{
    EXPECT_EQ(lookupFolder(QStringLiteral("Editor")), std::nullopt);
    for (const QByteArray& bytes : {QByteArray("{not json"), QByteArray(R"(["Editor"])"),
                                    QByteArray(R"({"bindings":["Editor"]})"), QByteArray(R"({"Editor":"/src"})")}) {
        writeProjects(bytes);
        EXPECT_EQ(lookupFolder(QStringLiteral("Editor")), std::nullopt) << bytes.constData();
    }
}

TEST_F(ProjectBindingsTest, SaveReplacesKeepsAndDrops)
{
    writeProjects(R"({"version":2,"bindings":{"https://a.test":"/old","Editor":"/src/editor","http://n.test":7}})");
    saveBinding(QStringLiteral(" https://a.test/some/page "), QStringLiteral("/new"));
    const QJsonObject stored = storedProjects();
    EXPECT_EQ(stored.value(QStringLiteral("version")), QJsonValue(2));
    const QJsonObject bindings = stored.value(QStringLiteral("bindings")).toObject();
    EXPECT_EQ(bindings.value(QStringLiteral("https://a.test")), QJsonValue(QStringLiteral("/new")));
    EXPECT_EQ(bindings.value(QStringLiteral("Editor")), QJsonValue(QStringLiteral("/src/editor")));
    EXPECT_FALSE(bindings.contains(QStringLiteral("http://n.test")));
    EXPECT_EQ(bindings.size(), 2);
    EXPECT_EQ(lookupFolder(QStringLiteral("https://a.test/other")), QStringLiteral("/new"));
    EXPECT_EQ(readTestFile(projectsPath()), QJsonDocument(stored).toJson(QJsonDocument::Indented));
}

TEST_F(ProjectBindingsTest, SaveStartsOverFromUnreadableFile)
{
    saveBinding(QStringLiteral("Editor"), QStringLiteral("/src/editor"));   // no file, no folder yet
    EXPECT_EQ(lookupFolder(QStringLiteral("Editor")), QStringLiteral("/src/editor"));
    for (const QByteArray& bytes : {QByteArray("{broken"), QByteArray("[1]"), QByteArray(R"({"bindings":"x","keep":1})")}) {
        writeProjects(bytes);
        saveBinding(QStringLiteral("Terminal"), QStringLiteral("/src/term"));
        const QJsonObject stored = storedProjects();
        EXPECT_EQ(stored.value(QStringLiteral("bindings")).toObject(),
                  QJsonObject({{QStringLiteral("Terminal"), QStringLiteral("/src/term")}}))
            << bytes.constData();
    }
    EXPECT_EQ(storedProjects().value(QStringLiteral("keep")), QJsonValue(1));   // an object's other keys stay
}

TEST_F(ProjectBindingsTest, EmptyTargetIsNeverStored)
{
    saveBinding(QStringLiteral("  \n "), QStringLiteral("/src"));
    EXPECT_FALSE(QFile::exists(projectsPath()));
    writeProjects("not json");
    saveBinding(QString(), QStringLiteral("/src"));
    EXPECT_EQ(readTestFile(projectsPath()), QByteArray("not json"));
}
