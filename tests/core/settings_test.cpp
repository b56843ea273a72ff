/*
 * Tests settings.json under a temporary QUILLFEN_HOME. updateSettings reads the object, lets a
 * callback change it and writes it back. In doing so it creates folders, keeps unknown keys, sorts
 * and indents, and leaves the file to its owner alone. readSettings reads the file anew at each
 * call.
 */
#include "core/Home.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two missing folder levels make the first update create them; the cache reset makes the
        // new QUILLFEN_HOME take effect.
        home = QDir(tmp.path()).filePath("nested/home");
        env.set("QUILLFEN_HOME", home);
        quillfenResetHomeCache();
    }
    void TearDown() override { quillfenResetHomeCache(); }
    QTemporaryDir tmp;
    QString home;
    ScopedEnv env;
};

TEST_F(SettingsTest, UpdateCreatesFolderAndKeepsOtherKeys)
{
    writeTestFile(settingsPath(), R"({"mode":"server","zzz_unknown":[1,2],"lang":"zh"})");
    updateSettings([](QJsonObject& o) { o.insert("screenshot", true); o.remove("lang"); });
    const QJsonObject obj = QJsonDocument::fromJson(readTestFile(settingsPath())).object();
    EXPECT_EQ(obj.value("mode").toString(), "server");
    EXPECT_EQ(obj.value("zzz_unknown").toArray().size(), 2);
    EXPECT_TRUE(obj.value("screenshot").toBool());
    EXPECT_FALSE(obj.contains("lang"));
}

TEST_F(SettingsTest, WritesPrettySortedJson)
{
    updateSettings([](QJsonObject& o) { o.insert("b", 1); o.insert("a", 2); });
    const QByteArray bytes = readTestFile(settingsPath());
    // Keys come out sorted even though b went in first, indented by four spaces, with a final
    // newline.
    EXPECT_EQ(bytes, QByteArray("{\n    \"a\": 2,\n    \"b\": 1\n}\n"));
}

TEST_F(SettingsTest, MalformedFileIsReplaced)
{
    // Unparsable, non-object and empty files read as empty, and an update replaces them with only
    // the new key.
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[1]"), QByteArray("")}) {
        writeTestFile(settingsPath(), bad);
        EXPECT_TRUE(readSettings().isEmpty());
        updateSettings([](QJsonObject& o) { o.insert("lang", "en"); });
        EXPECT_EQ(readSettings(), QJsonObject({{"lang", "en"}})) << bad.constData();
    }
}

TEST_F(SettingsTest, OwnerOnlyAndFailureReported)
{
    // An older file may carry a team token in the clear: every write leaves it to its owner alone.
    writeTestFile(settingsPath(), R"({"token":"legacy"})");
    // Starting at owner read-write plus other read shows that a write tightens an existing file to
    // 0600.
    QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_TRUE(updateSettings([](QJsonObject& o) { o.insert("lang", "en"); }));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QFile::remove(settingsPath());
    // A folder at the file's path makes the write fail, and updateSettings reports this as false.
    QDir().mkpath(settingsPath());   // a folder where the file belongs
    EXPECT_FALSE(updateSettings([](QJsonObject& o) { o.insert("lang", "en"); }));
}

TEST_F(SettingsTest, ReadsAnewEveryTime)
{
    writeTestFile(settingsPath(), R"({"lang":"zh"})");
    EXPECT_EQ(readSettings().value("lang").toString(), "zh");
    writeTestFile(settingsPath(), R"({"lang":"vi"})");
    EXPECT_EQ(readSettings().value("lang").toString(), "vi");
}
} // namespace
