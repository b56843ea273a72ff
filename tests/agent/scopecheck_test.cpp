/*
 * These tests drive ScopeCheck against a real git repository made fresh for each test. SetUp
 * creates it with src/a.c and README in one commit and points the check's projectDir at it. A test
 * then records the hand-off baseline and edits files as the agent would. It then reads
 * scopeCheck's report or calls rejectScope to undo. The ask member stands in for dialogs, and the
 * trash is looked up under XDG_DATA_HOME, which one test redirects through env.
 */
#include "AgentTestEnv.h"
#include "agent/GitRunner.h"
#include "agent/HandoffBaseline.h"
#include "agent/ScopeCheck.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A real repository with two committed files; the hand-off baseline is recorded by each test when it wants.
class ScopeCheckTest : public AgentTest {
protected:
    // The base class runs first because root is used below. The first commit gives the repository
    // a HEAD for a baseline to record.
    void SetUp() override
    {
        AgentTest::SetUp();
        repo = root.filePath(QStringLiteral("repo"));
        QDir().mkpath(repo + QStringLiteral("/src"));
        git({QStringLiteral("init"), QStringLiteral("-q")});
        put(QStringLiteral("src/a.c"), "one\ntwo\n");
        put(QStringLiteral("README"), "r\n");
        commit(QStringLiteral("first"));
        // The check asks for its project through this callback, and here it always answers with
        // the test repository.
        check.projectDir = [this] { return std::optional<QString>(repo); };
    }
    // Runs git inside the repository. An empty optional means git failed, which the ASSERT_TRUE
    // calls catch.
    std::optional<QByteArray> git(const QStringList& args) { return gitBytes(args, repo); }
    void commit(const QString& message)
    {
        ASSERT_TRUE(git({QStringLiteral("add"), QStringLiteral("-A")}));
        // Name and e-mail are passed with -c so the commit succeeds with no git identity
        // configured on the machine.
        ASSERT_TRUE(git({QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"),
                         QStringLiteral("user.email=t@example.invalid"), QStringLiteral("commit"), QStringLiteral("-q"),
                         QStringLiteral("-m"), message}));
    }
    QString path(const QString& rel) const { return QDir(repo).filePath(rel); }
    void put(const QString& rel, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        writeTestFile(path(rel), bytes);
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(path(rel));
        // A file that can't be opened reads as "<missing>", which differs from any content written
        // here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString trashed(const QString& name) const
    {
        // The file's place in the home trash under XDG_DATA_HOME, where rejectScope is expected to
        // move new files.
        return QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"))).filePath(QStringLiteral("Trash/files/") + name);
    }

    QString repo;
    ScopeCheck check;
};

} // namespace

// Without a project, the text names the environment variable and the project.txt under
// quillfenHome. Without a readable baseline, including one whose head isn't hex, it says there is
// no hand-off record yet.
TEST_F(ScopeCheckTest, EmptyStates)
{
    ScopeCheck none;
    none.projectDir = [] { return std::optional<QString>(); };
    EXPECT_EQ(none.scopeCheck().text,
              QStringLiteral("没有项目目录。设置 QUILLFEN_PROJECT，或把路径写进 ") + quillfenHome() + QStringLiteral("/project.txt。"));
    EXPECT_EQ(check.scopeCheck().text, QStringLiteral("还没有交接记录。完成一次批注后再检查。"));
    put(QStringLiteral(".quillfen/last-handoff.json"), R"({"head":"not-hex"})");
    EXPECT_EQ(check.scopeCheck().text, QStringLiteral("还没有交接记录。完成一次批注后再检查。"));
}

// The baseline holds the full HEAD hash, the sorted top-level entries of the working tree
// including hidden ones, the untracked files, and a time ending in Z.
TEST_F(ScopeCheckTest, BaselineRecordsHeadTopEntriesAndUserState)
{
    put(QStringLiteral(".hidden"), "h");
    recordHandoffBaseline(repo);
    const auto b = readHandoffBaseline(repo);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->value(QStringLiteral("head")).toString(),
              QString::fromUtf8(*git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed());
    EXPECT_EQ(b->value(QStringLiteral("top_dirs")).toArray(),
              QJsonArray({QStringLiteral(".hidden"), QStringLiteral("README"), QStringLiteral("src")}));
    EXPECT_EQ(b->value(QStringLiteral("untracked")).toArray(), QJsonArray({QStringLiteral(".hidden")}));
    EXPECT_TRUE(b->value(QStringLiteral("at")).toString().endsWith(u'Z'));

    // Outside a repository nothing is written.
    const QString plain = root.filePath(QStringLiteral("plain"));
    QDir().mkpath(plain);
    recordHandoffBaseline(plain);
    EXPECT_FALSE(QFile::exists(plain + QStringLiteral("/.quillfen/last-handoff.json")));
}

// Five files are counted. New untracked files add no lines and the binary change adds none, so all
// 3 lines belong to src/a.c (two added, one removed). The header ends with the first 12 characters
// of the base head.
TEST_F(ScopeCheckTest, ReportsAgentChangesWithOddNames)
{
    put(QStringLiteral("src/b.bin"), QByteArray("\0\1\2", 3));
    commit(QStringLiteral("binary"));
    recordHandoffBaseline(repo);
    put(QStringLiteral("src/a.c"), "one\nTWO\nthree\n");
    put(QStringLiteral("src/b.bin"), QByteArray("\0\1\3", 3));
    put(QStringLiteral("new dir/名字 空格.txt"), "x\n");
    put(QStringLiteral("*.c"), "star\n");
    put(QStringLiteral("web/package.json"), "{}\n");
    const ScopeReport r = check.scopeCheck();
    EXPECT_EQ(r.text.section(u'\n', 0, 0), QStringLiteral("5 个文件，3 行，相对 ")
                                             + readHandoffBaseline(repo)->value(QStringLiteral("head")).toString().left(12));
    // package.json under web/ is listed among the dependency files.
    EXPECT_TRUE(r.text.contains(QStringLiteral("新的依赖或锁文件：\n  web/package.json")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("  new dir/名字 空格.txt")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("\n  *.c")));
    // The baseline file itself is never listed as a change.
    EXPECT_FALSE(r.text.contains(QStringLiteral("last-handoff")));
    // HEAD is unchanged, so moved is false.
    EXPECT_FALSE(r.moved);
}

// Edits made before the baseline belong to the user. README is measured from "user\n", so
// appending one line counts 1, not the 3 it would be against HEAD. src/a.c and notes.txt, changed
// before the baseline, aren't reported.
TEST_F(ScopeCheckTest, UserEditsBeforeHandoffAreNotTheAgents)
{
    put(QStringLiteral("src/a.c"), "one\nmine\n");
    put(QStringLiteral("notes.txt"), "my notes\n");
    put(QStringLiteral("README"), "user\n");
    // With scope src/, README and tool.sh are both out of scope, which is why they are the
    // report's paths.
    put(QStringLiteral(".quillfen/scope.txt"), "src/\n");
    recordHandoffBaseline(repo);
    put(QStringLiteral("README"), "user\nagent\n");
    put(QStringLiteral("tool.sh"), "agent\n");
    const ScopeReport r = check.scopeCheck();
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("2 个文件，1 行"))) << r.text.toStdString();
    EXPECT_EQ(r.paths, QStringList({QStringLiteral("README"), QStringLiteral("tool.sh")}));

    // The undo returns README to the baseline's content and sends the new tool.sh to the trash.
    ScopeCheck::rejectScope(r.paths, repo);
    EXPECT_EQ(read(QStringLiteral("README")), "user\n");        // back to the user's edit, not to HEAD
    EXPECT_EQ(read(QStringLiteral("src/a.c")), "one\nmine\n");  // never reported, never touched
    EXPECT_EQ(read(QStringLiteral("notes.txt")), "my notes\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("tool.sh"))));
    EXPECT_TRUE(QFile::exists(trashed(QStringLiteral("tool.sh"))));
}

// src/a.c is tracked, so it is restored and its staged change dropped rather than trashed.
// filesToTrash keeps only new files inside the repository, so ../outside.txt, /etc/hostname and
// the folder gen are dropped. *.c is treated as a literal name, not a pattern.
TEST_F(ScopeCheckTest, RevertRestoresIndexAndTrashesFilesButKeepsFolders)
{
    recordHandoffBaseline(repo);
    put(QStringLiteral("src/a.c"), "changed\n");
    ASSERT_TRUE(git({QStringLiteral("add"), QStringLiteral("src/a.c")}));
    put(QStringLiteral("gen/only.txt"), "new\n");
    put(QStringLiteral("*.c"), "literal star\n");
    // Writes root/outside.txt, one level above the repository.
    put(QStringLiteral("../outside.txt"), "keep\n");
    const QStringList paths = {QStringLiteral("src/a.c"), QStringLiteral("gen/only.txt"), QStringLiteral("*.c"),
                               QStringLiteral("../outside.txt"), QStringLiteral("/etc/hostname"), QStringLiteral("gen")};
    EXPECT_EQ(ScopeCheck::filesToTrash(paths, repo), QStringList({QStringLiteral("gen/only.txt"), QStringLiteral("*.c")}));
    ScopeCheck::rejectScope(paths, repo);
    EXPECT_EQ(read(QStringLiteral("src/a.c")), "one\ntwo\n");
    // Nothing stays staged after the undo.
    EXPECT_EQ(git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}), QByteArray());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("gen/only.txt"))));
    // The folder that held the trashed file is kept.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("gen"))).isDir());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("*.c"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("outside.txt"))));
}

TEST_F(ScopeCheckTest, RevertTrashesIntoTheHomeTrashAlsoWithoutADataFolder)
{
    // A fresh home has no data folder yet; the trash is made there, never in the working directory.
    const QString data = root.filePath(QStringLiteral("fresh-home/.local/share"));
    env.set("XDG_DATA_HOME", data);
    const QString cwd = QDir::currentPath();
    // The working directory moves to root, so a trash made relative to it would show up as
    // root/files/new.txt.
    QDir::setCurrent(root.path());
    recordHandoffBaseline(repo);
    put(QStringLiteral("new.txt"), "agent\n");
    ScopeCheck::rejectScope({QStringLiteral("new.txt")}, repo);
    // Restored right after the undo so later tests start from the old directory.
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("new.txt"))));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Trash/files/new.txt")));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("files/new.txt"))));
}

// The agent committed after the baseline, so the dialog warns that HEAD moved and offers one
// acknowledging button. Nothing is reverted and extra.txt stays.
TEST_F(ScopeCheckTest, MovedHeadOffersNoRevert)
{
    recordHandoffBaseline(repo);
    put(QStringLiteral("src/a.c"), "x\n");
    commit(QStringLiteral("agent"));
    put(QStringLiteral("extra.txt"), "x\n");
    QList<QStringList> asked;
    check.ask = [&](const QString&, const QString& text, const QStringList& buttons) {
        asked << buttons;
        EXPECT_TRUE(text.contains(QStringLiteral("HEAD 已经前进。退回不会重置提交历史。")));
        return 1;
    };
    check.checkScope();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringList{QStringLiteral("知道了")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("extra.txt"))));
}

// A well-formed head that isn't in the repository yields a text saying the commit can't be found,
// and no paths to revert.
TEST_F(ScopeCheckTest, MissingBaseCommitIsSaidSo)
{
    put(QStringLiteral(".quillfen/last-handoff.json"), R"({"head":"0123456789abcdef0123456789abcdef01234567"})");
    const ScopeReport r = check.scopeCheck();
    EXPECT_TRUE(r.text.contains(QStringLiteral("找不到了"))) << r.text.toStdString();
    EXPECT_TRUE(r.paths.isEmpty());
}

// Nine new files trip the size limit, so the scope dialog comes first. Answering 1 there leads to
// the trash confirmation, which lists the new files. Cancelling it leaves them in place, and
// answering 0 on the second run trashes them.
TEST_F(ScopeCheckTest, MenuActionConfirmsTrashBeforeReverting)
{
    recordHandoffBaseline(repo);
    for (int i = 0; i < 9; ++i)
        put(QStringLiteral("src/n%1.c").arg(i), "x\n");
    QStringList messages;
    int answerTrash = 1;   // first "取消"
    check.ask = [&](const QString& message, const QString& text, const QStringList&) {
        messages << message;
        if (message == QStringLiteral("这些新文件会移到回收站")) {
            EXPECT_TRUE(text.contains(QStringLiteral("src/n8.c")));
            return answerTrash;
        }
        return 1;
    };
    check.checkScope();
    EXPECT_EQ(messages, QStringList({QStringLiteral("改动范围"), QStringLiteral("这些新文件会移到回收站")}));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("src/n0.c"))));
    answerTrash = 0;
    check.checkScope();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("src/n0.c"))));
}

// All 300 paths are reported and reverted, though a section shows only 30. The emptied lots folder
// itself remains.
TEST_F(ScopeCheckTest, ManyPaths)
{
    recordHandoffBaseline(repo);
    for (int i = 0; i < 300; ++i)
        put(QStringLiteral("lots/f%1.txt").arg(i), "x\n");
    const ScopeReport r = check.scopeCheck();
    EXPECT_EQ(r.paths.size(), 300);
    ScopeCheck::rejectScope(r.paths, repo);
    EXPECT_TRUE(QDir(path(QStringLiteral("lots"))).isEmpty());
}
