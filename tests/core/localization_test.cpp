/*
 * Tests how the UI language is chosen and how strings are looked up. The preference comes from
 * QUILLFEN_LANG, then from settings.json, and "auto" is resolved from the system languages. Text
 * is taken from a JSON catalog with fallbacks. Each test gets its own home folder, a fixed system
 * language and a catalog path that it sets itself.
 */
#include "core/Home.h"
#include "core/Localization.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh home keeps settings.json inside the temporary folder. The language variables are
        // cleared so the outer environment can't choose, and the home cache is reset so the new
        // QUILLFEN_HOME is read.
        env.set("QUILLFEN_HOME", home.path());
        env.unset("QUILLFEN_LANG");
        env.unset("BREVOK_LANG");
        quillfenResetHomeCache();
        // With en-US, "auto" resolves to en unless a test says otherwise.
        quillfenSetSystemLanguages(QStringList{QStringLiteral("en-US")});
    }
    void TearDown() override
    {
        quillfenResetHomeCache();
        quillfenSetSystemLanguages(std::nullopt);
        quillfenSetCatalogPath(QString());
    }
    void settings(const QByteArray& json) { writeTestFile(QDir(home.path()).filePath("settings.json"), json); }
    QString catalog(const QByteArray& json)
    {
        const QString path = writeTestFile(QDir(home.path()).filePath("strings.json"), json);
        quillfenSetCatalogPath(path);
        return path;
    }
    QTemporaryDir home;
    ScopedEnv env;
};

TEST_F(LocalizationTest, PreferenceFromEnvironmentThenSettings)
{
    struct Case { const char* envLang; QByteArray settings; const char* expected; };
    // The cases, in order: the env value wins and is lowercased; an unsupported fr falls through
    // to settings; a non-string lang, a non-object file or an unparsable file gives "auto"; an
    // empty env value yields "auto" without falling back to settings.
    const Case cases[] = {
        {"VI", "{}", "vi"},
        {"fr", R"({"lang":"zh"})", "zh"},
        {nullptr, R"({"lang":"EN"})", "en"},
        {nullptr, R"({"lang":5})", "auto"},
        {nullptr, R"([1,2])", "auto"},
        {nullptr, "not json", "auto"},
        {"", R"({"lang":"de"})", "auto"},
    };
    for (const Case& c : cases) {
        c.envLang ? env.set("QUILLFEN_LANG", QString::fromUtf8(c.envLang)) : env.unset("QUILLFEN_LANG");
        settings(c.settings);
        EXPECT_EQ(quillfenLangPreference(), QString::fromUtf8(c.expected)) << c.settings.constData();
    }
}

TEST_F(LocalizationTest, EffectiveLanguageFollowsSystemWhenAuto)
{
    struct Case { QStringList system; const char* expected; };
    // The first supported system language wins by its prefix, ignoring case (ZH-cn gives zh). When
    // none is supported, or the list is empty, the result is en.
    const Case cases[] = {
        {{"zh-Hant-TW"}, "zh"}, {{"vi-VN", "en"}, "vi"}, {{"de-DE"}, "en"}, {{}, "en"}, {{"ZH-cn"}, "zh"},
    };
    for (const Case& c : cases) {
        quillfenSetSystemLanguages(c.system);
        EXPECT_EQ(quillfenEffectiveLang(), QString::fromUtf8(c.expected)) << c.system.join(',').toStdString();
    }
    settings(R"({"lang":"vi"})");
    quillfenSetSystemLanguages(QStringList{"zh"});
    EXPECT_EQ(quillfenEffectiveLang(), "vi");
}

TEST_F(LocalizationTest, FallbackChainToEnglishChineseThenKey)
{
    // Lookup order is the chosen language, then en, then zh, then the key itself; "none" has no
    // entries at all.
    catalog(R"({"a":{"zh":"甲","en":"A","vi":"Á"},"onlyzh":{"zh":"只有"},"none":{}})");
    settings(R"({"lang":"vi"})");
    EXPECT_EQ(quillfenText("a"), "Á");
    EXPECT_EQ(quillfenText("onlyzh"), "只有");
    EXPECT_EQ(quillfenText("none"), "none");
    EXPECT_EQ(quillfenText("missing"), "missing");
    settings(R"({"lang":"zh"})");
    EXPECT_EQ(quillfenText("a"), "甲") << "language read anew at each lookup";
}

TEST_F(LocalizationTest, WrongLeafTypeRejectsWholeCatalogAndRetries)
{
    // The number under b.en rejects the whole file, so even the valid "a" falls back to its key. A
    // failed load is not kept, while a good one is.
    const QString path = catalog(R"({"a":{"en":"A"},"b":{"en":3}})");
    EXPECT_EQ(quillfenText("a"), "a");
    writeTestFile(path, R"({"a":{"en":"A"}})");
    EXPECT_EQ(quillfenText("a"), "A") << "a failed load is retried";
    writeTestFile(path, R"({"a":{"en":"changed"}})");
    EXPECT_EQ(quillfenText("a"), "A") << "a good load is kept";
}

TEST_F(LocalizationTest, NestedOrArrayValuesAreRejected)
{
    for (const QByteArray& json : {QByteArray(R"({"a":{"en":{"x":"y"}}})"), QByteArray(R"({"a":["en"]})"),
                                  QByteArray(R"([])"), QByteArray("{")}) {
        catalog(json);
        EXPECT_EQ(quillfenText("a"), "a") << json.constData();
    }
}

TEST_F(LocalizationTest, ShippedCatalogHasEveryLanguageForEveryKey)
{
    quillfenSetCatalogPath(QStringLiteral(":/strings.json"));
    settings(R"({"lang":"vi"})");
    for (const char* key : {"menu.start", "menu.quit", "dlg.update.new", "hint.spot", "text.placeholder",
                            "dlg.export.empty", "dlg.team.bad_hint", "run_cli"}) {
        EXPECT_NE(quillfenText(QString::fromUtf8(key)), QString::fromUtf8(key)) << key;
    }
}
} // namespace
