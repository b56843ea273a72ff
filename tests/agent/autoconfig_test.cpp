/*
 * Tests how ~/.quillfen/config.json is read into an engine name and an automatic-mode flag, and
 * how the menu toggles write it back. LoadAutoConfigTest feeds a table of file contents through
 * loadAutoConfig. Its expectations make "claude" and automatic mode on the defaults, turn auto off
 * only for false or the number 0, and send any unusable file back to both defaults. The toggle
 * tests check that writes land in the user home, keep unrelated keys, come out sorted and
 * indented, and set a corrupt file aside instead of overwriting it. Every test starts from
 * AgentTest's empty homes, so there is no config.json until a test writes one.
 */
#include "AgentTestEnv.h"
#include "agent/AgentFiles.h"
#include "agent/AutoConfig.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

class AutoConfigTest : public AgentTest {
protected:
    // The path that dotConfigDir() is expected to contain, under the user home.
    QString configPath() const { return userFile(QStringLiteral(".quillfen/config.json")); }
    void writeConfig(const QByteArray& bytes) { writeTestFile(configPath(), bytes); }
    // A missing or non-object file gives an empty object, so a key lookup yields an undefined
    // value rather than failing.
    QJsonObject storedConfig() const { return readJsonObjectFile(configPath()).value_or(QJsonObject()); }
};

struct LoadCase {
    const char* name;
    std::optional<QByteArray> file;   // none: no config.json
    QString engine;
    bool autoMode;
};

class LoadAutoConfigTest : public AutoConfigTest, public ::testing::WithParamInterface<LoadCase> {};

} // namespace

TEST_P(LoadAutoConfigTest, ReadsEngineAndAutomaticMode)
{
    const LoadCase& c = GetParam();
    // The "missing" case writes nothing at all, which is a different case from empty_file, where
    // the file exists with no bytes.
    if (c.file)
        writeConfig(*c.file);
    const AutoConfig config = loadAutoConfig();
    EXPECT_EQ(config.engine, c.engine);
    EXPECT_EQ(config.autoMode, c.autoMode);
}

// The lambda turns each case name into the test name suffix, so every name must be a valid gtest
// name made of letters, digits and underscores. For example, in auto_text_false the string "false"
// is not a boolean, so the default of on is expected.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadAutoConfigTest,
    ::testing::Values(LoadCase{"missing", std::nullopt, QStringLiteral("claude"), true},
                      LoadCase{"empty_object", QByteArray("{}"), QStringLiteral("claude"), true},
                      LoadCase{"auto_false", QByteArray(R"({"auto": false})"), QStringLiteral("claude"), false},
                      LoadCase{"auto_zero", QByteArray(R"({"auto": 0})"), QStringLiteral("claude"), false},
                      LoadCase{"auto_one", QByteArray(R"({"auto": 1, "engine": "codex"})"), QStringLiteral("codex"), true},
                      LoadCase{"auto_text_false", QByteArray(R"({"auto": "false"})"), QStringLiteral("claude"), true},
                      LoadCase{"auto_two", QByteArray(R"({"auto": 2})"), QStringLiteral("claude"), true},
                      LoadCase{"auto_null", QByteArray(R"({"auto": null})"), QStringLiteral("claude"), true},
                      LoadCase{"engine_empty", QByteArray(R"({"engine": "", "auto": false})"), QStringLiteral("claude"), false},
                      LoadCase{"engine_unknown", QByteArray(R"({"engine": "gemini"})"), QStringLiteral("gemini"), true},
                      LoadCase{"engine_not_text", QByteArray(R"({"engine": 5})"), QStringLiteral("claude"), true},
                      LoadCase{"invalid_json", QByteArray("{\"engine\": \"codex\", "), QStringLiteral("claude"), true},
                      LoadCase{"not_an_object", QByteArray(R"(["codex"])"), QStringLiteral("claude"), true},
                      LoadCase{"empty_file", QByteArray(), QStringLiteral("claude"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// toggleAutoMode is called without rows. The file must then appear only under the user home, and
// at neither depth of the program home.
TEST_F(AutoConfigTest, FilesLiveInTheUsersHomeNotTheProgramHome)
{
    EXPECT_EQ(dotConfigDir(), userFile(QStringLiteral(".quillfen")));
    EXPECT_NE(programHome, userHome);
    toggleAutoMode();
    EXPECT_TRUE(QFile::exists(configPath()));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("config.json"))));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral(".quillfen/config.json"))));
}

TEST_F(AutoConfigTest, AutoToggleWithoutFileWritesBothKeys)
{
    // Plain QActions stand in for the menu rows. With no config file, refreshAutoMenu is expected
    // to show the default on state and the Claude Code engine title.
    QAction autoRow, engineRow;
    refreshAutoMenu(&autoRow, &engineRow);
    EXPECT_EQ(autoRow.text(), quillfenText(QStringLiteral("menu.auto.on")));
    EXPECT_EQ(engineRow.text(), QStringLiteral("引擎:Claude Code"));

    // The first toggle goes from the default on to off and also writes the default engine, so the
    // file then holds both keys.
    toggleAutoMode(&autoRow, &engineRow);
    const QJsonObject stored = storedConfig();
    EXPECT_EQ(stored.value(QStringLiteral("auto")), QJsonValue(false));
    EXPECT_EQ(stored.value(QStringLiteral("engine")), QJsonValue(QStringLiteral("claude")));
    EXPECT_EQ(autoRow.text(), quillfenText(QStringLiteral("menu.auto.off")));

    // A second toggle must read back as on, both from the file and on the row.
    toggleAutoMode(&autoRow, &engineRow);
    EXPECT_TRUE(loadAutoConfig().autoMode);
    EXPECT_EQ(autoRow.text(), quillfenText(QStringLiteral("menu.auto.on")));
}

struct EngineCase {
    const char* name;
    QByteArray file;
    QString next;
};

class ToggleEngineTest : public AutoConfigTest, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(ToggleEngineTest, SwitchesBetweenClaudeAndCodexKeepingAutomaticMode)
{
    writeConfig(GetParam().file);
    // Taken before the toggle, so the check that auto is kept works for every case. In
    // absent_to_codex the default is true, so the saved file must contain auto true, which means
    // toggleEngine writes both keys.
    const bool autoBefore = loadAutoConfig().autoMode;
    QAction engineRow;
    // The auto row is null, so toggleEngine must cope when only the engine row is passed.
    toggleEngine(nullptr, &engineRow);
    EXPECT_EQ(storedConfig().value(QStringLiteral("engine")).toString(), GetParam().next);
    EXPECT_EQ(storedConfig().value(QStringLiteral("auto")), QJsonValue(autoBefore));
    EXPECT_EQ(engineRow.text(), engineMenuTitle(GetParam().next));
}

// An engine of exactly "claude", including the default when the key is absent, moves to codex.
// Anything else moves to claude, including "Claude" with a capital.
INSTANTIATE_TEST_SUITE_P(
    Engines, ToggleEngineTest,
    ::testing::Values(EngineCase{"claude_to_codex", R"({"engine": "claude", "auto": false})", QStringLiteral("codex")},
                      EngineCase{"codex_to_claude", R"({"engine": "codex"})", QStringLiteral("claude")},
                      EngineCase{"other_to_claude", R"({"engine": "gemini", "auto": 0})", QStringLiteral("claude")},
                      EngineCase{"case_matters", R"({"engine": "Claude"})", QStringLiteral("claude")},
                      EngineCase{"absent_to_codex", R"({})", QStringLiteral("codex")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoConfigTest, TogglesKeepEveryOtherKey)
{
    // extension_id and other_tool are keys this code never reads, and they must survive both
    // toggles unchanged.
    writeConfig(R"({"engine": "codex", "auto": true, "extension_id": "abcdefghijklmnop", "other_tool": {"x": [1, 2]}})");
    // The file starts at codex with auto on, so one toggle of each must end at claude with auto
    // off.
    toggleAutoMode();
    toggleEngine();
    const QJsonObject stored = storedConfig();
    EXPECT_EQ(stored.value(QStringLiteral("extension_id")), QJsonValue(QStringLiteral("abcdefghijklmnop")));
    EXPECT_EQ(stored.value(QStringLiteral("other_tool")).toObject().value(QStringLiteral("x")).toArray().size(), 2);
    EXPECT_EQ(stored.value(QStringLiteral("engine")), QJsonValue(QStringLiteral("claude")));
    EXPECT_EQ(stored.value(QStringLiteral("auto")), QJsonValue(false));
    // pretty-printed, sorted keys
    const QByteArray bytes = readTestFile(configPath());
    // The bytes must equal QJsonDocument's indented output of the parsed object. QJsonObject keeps
    // its keys sorted, which is why auto comes before extension_id.
    EXPECT_EQ(bytes, QJsonDocument(stored).toJson(QJsonDocument::Indented));
    EXPECT_LT(bytes.indexOf("\"auto\""), bytes.indexOf("\"extension_id\""));
}

TEST_F(AutoConfigTest, FileThatIsNotAnObjectIsKeptAsideNotOverwritten)
{
    // Four shapes that are not a JSON object: broken JSON, an array, a bare string and an empty
    // file.
    for (const QByteArray& corrupt : {QByteArray("{\"engine\": \"codex\",,}"), QByteArray("[1, 2]"), QByteArray("\"text\""),
                                      QByteArray()}) {
        writeConfig(corrupt);
        QAction autoRow, engineRow;
        // The corrupt file reads as the defaults, so this toggle turns auto from on to off and
        // must save that.
        toggleAutoMode(&autoRow, &engineRow);
        // The corrupt bytes are kept beside the file; the setting the user just changed is saved.
        const QStringList aside = QDir(dotConfigDir()).entryList({"config.json.corrupt-*"}, QDir::Files);
        // Exactly one aside file is expected for each shape. Removing it afterwards keeps the next
        // iteration's count at one.
        ASSERT_EQ(aside.size(), 1) << corrupt.toStdString();
        EXPECT_EQ(readTestFile(dotConfigDir() + "/" + aside.first()), corrupt);
        QFile::remove(dotConfigDir() + "/" + aside.first());
        EXPECT_FALSE(loadAutoConfig().autoMode);
        EXPECT_EQ(autoRow.text(), autoMenuTitle(false));
    }
}

TEST_F(AutoConfigTest, SaveCreatesMissingFolders)
{
    // AgentTest creates the user home but not .quillfen, so the save must create the folder
    // itself.
    ASSERT_FALSE(QFile::exists(dotConfigDir()));
    saveAutoConfig(QStringLiteral("codex"), false);
    EXPECT_EQ(loadAutoConfig().engine, QStringLiteral("codex"));
    EXPECT_FALSE(loadAutoConfig().autoMode);
}

TEST_F(AutoConfigTest, RowTitles)
{
    // Known engine names get display names matched case-sensitively, so CODEX and unknown names
    // are shown exactly as given.
    EXPECT_EQ(engineMenuTitle(QStringLiteral("codex")), QStringLiteral("引擎:Codex"));
    EXPECT_EQ(engineMenuTitle(QStringLiteral("claude")), QStringLiteral("引擎:Claude Code"));
    EXPECT_EQ(engineMenuTitle(QStringLiteral("CODEX")), QStringLiteral("引擎:CODEX"));
    EXPECT_EQ(engineMenuTitle(QStringLiteral("gemini")), QStringLiteral("引擎:gemini"));
    EXPECT_NE(autoMenuTitle(true), autoMenuTitle(false));
    EXPECT_EQ(autoMenuTitle(false), quillfenText(QStringLiteral("menu.auto.off")));
}

TEST_F(AutoConfigTest, EngineNameWithAmpersandIsShownAsWritten)
{
    writeConfig(R"({"engine": "R&D"})");
    QAction engineRow;
    refreshAutoMenu(nullptr, &engineRow);
    // iconText is compared because Qt treats & in action text as a mnemonic marker, yet the label
    // must still read R&D.
    EXPECT_EQ(engineRow.iconText(), QStringLiteral("引擎:R&D"));
    refreshAutoMenu(nullptr, nullptr);   // no rows yet: nothing to do
}
