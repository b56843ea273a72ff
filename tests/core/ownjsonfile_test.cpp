// The program's own settings files: a corrupt one is named in the log and kept aside, never silently replaced.
#include "core/OwnJsonFile.h"
#include "core/Home.h"
#include "core/Settings.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

namespace {
// What the code under test wrote to standard error while `run` ran.
template <typename F>
QByteArray stderrOf(F run)
{
    // Flushing first keeps earlier output out of the capture. Fd 2 is saved with dup and
    // redirected to the file until run returns.
    const QString path = testRoot() + "/stderr-capture";
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(f), 2);
    run();
    // Flushed again so that what run wrote reaches the file before fd 2 is switched back.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(f);
    return readTestFile(path);
}

QStringList asideCopies(const QString& path)
{
    const QFileInfo fi(path);
    // Aside copies sit next to the original, named "<name>.corrupt-*".
    return QDir(fi.absolutePath()).entryList({fi.fileName() + ".corrupt-*"}, QDir::Files);
}
} // namespace

TEST(OwnJsonFile, CorruptFilesAreLoggedAndKeptAside)
{
    const QString dir = testRoot() + "/own-json";
    const struct {
        const char* name;
        QByteArray bytes;
    } corrupt[] = {
        {"cut short", R"({"lang": "en", "screenshot": tr)"},
        {"not an object", R"(["lang"])"},
        {"empty", ""},
        {"binary", QByteArray("\x00\xff\x10", 3)},
    };
    // For each kind of damage: the read fails, one log line names the path, the original is gone
    // and exactly one aside copy holds its bytes.
    for (const auto& c : corrupt) {
        const QString path = writeTestFile(dir + "/settings.json", c.bytes);
        const QByteArray logged = stderrOf([&] { EXPECT_FALSE(readOwnJsonFile(path)) << c.name; });
        EXPECT_TRUE(logged.contains(QFile::encodeName(path))) << c.name << ": " << logged.toStdString();
        EXPECT_EQ(logged.count('\n'), 1) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path)) << c.name;
        const QStringList aside = asideCopies(path);
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(readTestFile(dir + "/" + aside.first()), c.bytes) << c.name;
        // Removing the copy lets the next case expect exactly one again.
        QFile::remove(dir + "/" + aside.first());
    }
    // A good file and a missing one are read quietly and left where they are.
    const QString good = writeTestFile(dir + "/config.json", R"({"engine":"codex"})");
    EXPECT_TRUE(stderrOf([&] { EXPECT_EQ(readOwnJsonFile(good)->value("engine").toString(), "codex"); }).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(good));
    EXPECT_TRUE(stderrOf([&] { EXPECT_FALSE(readOwnJsonFile(dir + "/missing.json")); }).isEmpty());
}

TEST(OwnJsonFile, ASaveAfterACorruptSettingsFileKeepsTheOldBytes)
{
    // The home folder must exist before the broken file is written into it.
    QDir().mkpath(quillfenHome());
    const QByteArray broken = R"({"lang": "vi", "server_url": "https://team.exam)";
    writeTestFile(settingsPath(), broken);
    // The update moves the damaged file aside and still writes lang; the copy must hold the broken
    // bytes unchanged.
    stderrOf([] { updateSettings([](QJsonObject& o) { o.insert("lang", "en"); }); });
    EXPECT_EQ(readSettings().value("lang").toString(), "en");
    const QStringList aside = asideCopies(settingsPath());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readTestFile(QFileInfo(settingsPath()).absolutePath() + "/" + aside.first()), broken);
}
