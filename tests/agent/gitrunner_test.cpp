/*
 * Tests gitOutput, which runs git with an argument list in a given folder and returns its standard
 * output as a string, or none on failure. SetUp builds a fresh repository with a.txt committed,
 * using gitOutput itself. storeBlob writes arbitrary bytes as a blob so that cat-file can replay
 * them as exact output. The cases cover untrimmed output, arguments passed without a shell,
 * non-zero exits, bad folders, output beyond the pipe buffer, invalid UTF-8, closed standard input
 * and the time limit.
 */
#include "AgentTestEnv.h"
#include "agent/GitRunner.h"
#include <QFile>

namespace {

// A fresh repository with one committed file, made with real git.
class GitRunnerTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        repo = root.filePath(QStringLiteral("repo"));
        QDir().mkpath(repo);
        ASSERT_TRUE(gitOutput({QStringLiteral("init"), QStringLiteral("-q")}, repo));
        writeTestFile(QDir(repo).filePath(QStringLiteral("a.txt")), "one\n");
        ASSERT_TRUE(gitOutput({QStringLiteral("add"), QStringLiteral("a.txt")}, repo));
        // The identity is given with -c so the commit does not rely on any user or global git
        // configuration.
        ASSERT_TRUE(gitOutput({QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                               QStringLiteral("user.email=test@example.invalid"), QStringLiteral("commit"),
                               QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("first")},
                              repo));
    }
    // A blob of these bytes stored in the repository; its id.
    QString storeBlob(const QByteArray& bytes)
    {
        const QString file = writeTestFile(root.filePath(QStringLiteral("blob.bin")), bytes);
        const auto id = gitOutput({QStringLiteral("hash-object"), QStringLiteral("-w"), file}, repo);
        EXPECT_TRUE(id);
        // hash-object prints the id followed by a line feed, which trimmed removes. A failed call
        // yields an empty id after the EXPECT has recorded the failure.
        return id.value_or(QString()).trimmed();
    }
    QString repo;
};

} // namespace

TEST_F(GitRunnerTest, ReturnsWholeOutputUntrimmed)
{
    writeTestFile(QDir(repo).filePath(QStringLiteral("b.txt")), "two\n");
    // The line feed git prints stays in the result.
    EXPECT_EQ(gitOutput({QStringLiteral("status"), QStringLiteral("--porcelain")}, repo), QStringLiteral("?? b.txt\n"));
    EXPECT_EQ(gitOutput({QStringLiteral("log"), QStringLiteral("--format=%s")}, repo), QStringLiteral("first\n"));
}

TEST_F(GitRunnerTest, ArgumentsReachGitUnquoted)
{
    // One argument with spaces and shell characters stays one argument and is never run by a shell.
    const QString message = QStringLiteral("a b; touch pwned $(id) 'q'");
    ASSERT_TRUE(gitOutput({QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                           QStringLiteral("user.email=test@example.invalid"), QStringLiteral("commit"),
                           QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), message},
                          repo));
    EXPECT_EQ(gitOutput({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}, repo),
              message + QLatin1Char('\n'));
    // The message comes back whole, and no file named by the touch inside it was created, so no
    // shell interpreted the argument.
    EXPECT_FALSE(QFile::exists(QDir(repo).filePath(QStringLiteral("pwned"))));
}

TEST_F(GitRunnerTest, NonZeroExitIsNoneEvenWithOutput)
{
    writeTestFile(QDir(repo).filePath(QStringLiteral("a.txt")), "changed\n");
    // diff --exit-code prints the diff and exits with 1
    EXPECT_EQ(gitOutput({QStringLiteral("diff"), QStringLiteral("--exit-code")}, repo), std::nullopt);
    // Plain diff exits 0 and shows the same change, which proves the none above comes from the
    // exit code.
    EXPECT_TRUE(gitOutput({QStringLiteral("diff")}, repo).value_or(QString()).contains(QStringLiteral("+changed")));
    EXPECT_EQ(gitOutput({QStringLiteral("no-such-command")}, repo), std::nullopt);
}

TEST_F(GitRunnerTest, MissingOrEmptyFolderIsNone)
{
    EXPECT_EQ(gitOutput({QStringLiteral("status")}, root.filePath(QStringLiteral("missing"))), std::nullopt);
    // An empty folder string is expected to give none rather than run git in the current folder.
    EXPECT_EQ(gitOutput({QStringLiteral("status")}, QString()), std::nullopt);
    // A folder outside any repository: git fails, so none.
    const QString plain = root.filePath(QStringLiteral("plain"));
    QDir().mkpath(plain);
    // GIT_CEILING_DIRECTORIES stops git's upward search at the test root, so a repository
    // enclosing the temporary folder cannot make rev-parse succeed.
    ScopedEnv ceiling;
    ceiling.set("GIT_CEILING_DIRECTORIES", root.path());
    EXPECT_EQ(gitOutput({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, plain), std::nullopt);
}

TEST_F(GitRunnerTest, OutputLargerThanThePipeBufferArrivesWhole)
{
    QByteArray big;
    // About 3 MiB of numbered lines, well past a usual pipe buffer, so the output must be drained
    // while git is still running.
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "line " + QByteArray::number(i) + '\n';
    const QString id = storeBlob(big);
    const auto out = gitOutput({QStringLiteral("cat-file"), QStringLiteral("blob"), id}, repo);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->toUtf8(), big);
}

TEST_F(GitRunnerTest, OutputThatIsNotUtf8IsNone)
{
    const QString id = storeBlob(QByteArray("caf\xE9\n"));
    EXPECT_EQ(gitOutput({QStringLiteral("cat-file"), QStringLiteral("blob"), id}, repo), std::nullopt);
    const QString good = storeBlob(QByteArray("caf\xC3\xA9\n"));
    // The same bytes with valid UTF-8 for the accented letter come back decoded, which isolates
    // the failure above to the encoding.
    EXPECT_EQ(gitOutput({QStringLiteral("cat-file"), QStringLiteral("blob"), good}, repo), QString::fromUtf8("caf\xC3\xA9\n"));
}

TEST_F(GitRunnerTest, GitNeverPromptsAndReadsNothingFromStandardInput)
{
    // An alias beginning with ! runs a shell command, and its printed 0 shows that gitOutput sets
    // GIT_TERMINAL_PROMPT to 0 in git's environment.
    EXPECT_EQ(gitOutput({QStringLiteral("-c"), QStringLiteral("alias.prompt=!printenv GIT_TERMINAL_PROMPT"),
                         QStringLiteral("prompt")},
                        repo),
              QStringLiteral("0\n"));
    // With standard input inherited this would wait on the test's own input.
    EXPECT_EQ(gitOutput({QStringLiteral("-c"), QStringLiteral("alias.slurp=!cat"), QStringLiteral("slurp")}, repo),
              QString());
}

// The third argument to gitOutput is a 300 ms limit. Because echo prints before the sleep,
// expecting none shows that partial output is discarded when git is killed.
TEST_F(GitRunnerTest, HungGitIsKilledAtTheLimit)
{
    // Without the kill this returns "started\n" once the sleep ends.
    EXPECT_EQ(gitOutput({QStringLiteral("-c"), QStringLiteral("alias.hang=!echo started; exec sleep 5"),
                         QStringLiteral("hang")},
                        repo, 300),
              std::nullopt);
}
