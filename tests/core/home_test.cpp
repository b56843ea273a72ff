/*
 * Checks how quillfenHome picks the per-user folder under a temporary HOME. An override is used
 * verbatim and held until the cache is reset, and the default Quillfen folder is not created. A
 * lone legacy Brevok folder is renamed once, and a failed rename falls back to it.
 * quillfenProjectName prefers .quillfen and takes .brevok only when that alone exists; an empty
 * path also yields .quillfen.
 */
#include "core/Home.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        env.set("HOME", tmp.path());
        env.unset("QUILLFEN_HOME");
        env.unset("BREVOK_HOME");
        // Resetting the cache lets each test's environment take effect, since quillfenHome keeps
        // its first answer.
        quillfenResetHomeCache();
    }
    void TearDown() override { quillfenResetHomeCache(); }
    QString user(const QString& name) const { return QDir(tmp.path()).filePath(name); }
    QTemporaryDir tmp;
    ScopedEnv env;
};

TEST_F(HomeTest, OverrideIsUsedUnchangedAndCached)
{
    env.set("QUILLFEN_HOME", QStringLiteral("relative/home"));
    EXPECT_EQ(quillfenHome(), QStringLiteral("relative/home"));
    env.set("QUILLFEN_HOME", QStringLiteral("/elsewhere"));
    EXPECT_EQ(quillfenHome(), QStringLiteral("relative/home")) << "fixed by the first call";
}

TEST_F(HomeTest, DefaultIsQuillfenInUserHome)
{
    EXPECT_EQ(quillfenHome(), user("Quillfen"));
    EXPECT_FALSE(QFileInfo::exists(user("Quillfen"))) << "not created here";
}

TEST_F(HomeTest, LegacyFolderIsMovedOnce)
{
    writeTestFile(user("Brevok/settings.json"), "{}");
    EXPECT_EQ(quillfenHome(), user("Quillfen"));
    EXPECT_TRUE(QFileInfo::exists(user("Quillfen/settings.json")));
    EXPECT_FALSE(QFileInfo::exists(user("Brevok")));
    // After a reset the move has already happened, so the second call finds Quillfen and returns
    // it.
    quillfenResetHomeCache();
    EXPECT_EQ(quillfenHome(), user("Quillfen"));
}

TEST_F(HomeTest, BothPresentMovesNothing)
{
    QDir().mkpath(user("Brevok"));
    QDir().mkpath(user("Quillfen"));
    EXPECT_EQ(quillfenHome(), user("Quillfen"));
    EXPECT_TRUE(QFileInfo::exists(user("Brevok")));
}

TEST_F(HomeTest, FailedMoveUsesLegacyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may rename inside a read-only folder";
    QDir().mkpath(user("Brevok"));
    ::chmod(tmp.path().toLocal8Bit().constData(), 0500);
    const QString home = quillfenHome();
    ::chmod(tmp.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(home, user("Brevok"));
}

TEST(ProjectName, PicksDotDirectory)
{
    QTemporaryDir both, legacy, none;
    QDir().mkpath(both.filePath(".quillfen"));
    QDir().mkpath(both.filePath(".brevok"));
    QDir().mkpath(legacy.filePath(".brevok"));
    EXPECT_EQ(quillfenProjectName(QString()), ".quillfen");
    EXPECT_EQ(quillfenProjectName(both.path()), ".quillfen");
    EXPECT_EQ(quillfenProjectName(legacy.path()), ".brevok");
    EXPECT_EQ(quillfenProjectName(none.path()), ".quillfen");
    EXPECT_EQ(quillfenProjectFile(legacy.path(), "scope.txt"), legacy.filePath(".brevok/scope.txt"));
}
} // namespace
