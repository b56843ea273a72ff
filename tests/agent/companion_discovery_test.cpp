// Finding the helper script and the companion tool, with temporary homes and a stand-in login shell that
// counts its calls.
#include "AgentTestEnv.h"
#include "agent/CompanionDiscovery.h"
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

// Lets gtest print a CompanionCommand in failure messages as the executable followed by its
// leading arguments in brackets, for example /usr/bin/python3 [/a/handoff.py].
void PrintTo(const CompanionCommand& c, std::ostream* os)
{
    *os << c.executable.toStdString() << " [" << c.leading.join(", ").toStdString() << "]";
}

namespace {
// Leaves only the owner read, write and execute bits, so discovery's executable check passes. The
// default body exits 0 at once.
QString makeExecutable(const QString& path, const QByteArray& text = "#!/bin/sh\nexit 0\n")
{
    writeTestFile(path, text);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class Discovery : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        // Both variables are cleared first so that a value from the surrounding environment cannot
        // win over the layout built below.
        env.unset("QUILLFEN_CLI");
        env.unset("BREVOK_CLI");
        base = root.filePath(QStringLiteral("layout"));
        // The executable sits at x/y/z/bin under the layout folder. This lets the helper script
        // cases place copies beside x/y/z, four folders up, or under x/y/z/share/quillfen.
        places.executablePath = makeExecutable(base + QStringLiteral("/x/y/z/bin/quillfen"));
        places.homeDir = userHome;
        places.buildDir = base + QStringLiteral("/build");
        places.sourceScript = writeTestFile(base + QStringLiteral("/source/handoff.py"), "# source copy\n");
        places.shellTimeoutMs = 1500;
        shellCount = base + QStringLiteral("/shell-count");
        // The login shell script appends its arguments as one line per run to shell-count, then
        // prints whatever the answer file holds. With no answer file, cat fails silently and the
        // output is empty.
        places.loginShell = makeExecutable(base + QStringLiteral("/shell"),
                                           "#!/bin/sh\necho \"$*\" >> '" + shellCount.toUtf8()
                                               + "'\ncat \"$FAKE_SHELL_ANSWER\" 2>/dev/null\n");
        env.set("FAKE_SHELL_ANSWER", base + QStringLiteral("/shell-answer"));
    }

    void shellAnswers(const QByteArray& text) { writeTestFile(base + QStringLiteral("/shell-answer"), text); }
    QStringList shellCalls() const
    {
        // Gives one entry per shell run. SkipEmptyParts drops the empty piece after the last line
        // feed, and a missing log file gives an empty list.
        return QString::fromUtf8(readTestFile(shellCount)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A helper script hit is expected as python3 with the script path as its only leading
    // argument.
    CompanionCommand script(const QString& path) const { return {QStringLiteral("/usr/bin/python3"), {path}}; }

    QString base;
    QString shellCount;
    CompanionPlaces places;
};
} // namespace

TEST_F(Discovery, HelperScriptCandidatesInOrder)
{
    struct Case {
        const char* name;
        QStringList scripts;            // relative to the layout folder
        bool insideBuild;
        std::optional<QString> expected;  // relative to the layout folder
    };
    const Case cases[] = {
        {"beside the executable's folder", {"x/y/z/handoff.py"}, false, "x/y/z/handoff.py"},
        {"four folders up", {"handoff.py"}, false, "handoff.py"},
        {"the install prefix's share folder", {"x/y/z/share/quillfen/handoff.py"}, false,
         "x/y/z/share/quillfen/handoff.py"},
        {"first candidate wins", {"handoff.py", "x/y/z/handoff.py", "x/y/z/share/quillfen/handoff.py"}, false,
         "x/y/z/handoff.py"},
        {"source copy from a build folder", {}, true, "source/handoff.py"},
        {"installed copy before the source copy", {"x/y/z/share/quillfen/handoff.py"}, true,
         "x/y/z/share/quillfen/handoff.py"},
        {"no source copy outside the build folder", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty case folder, so a script left by an earlier case cannot
        // be found.
        QDir(base + "/case").removeRecursively();
        CompanionPlaces p = places;
        p.executablePath = makeExecutable(base + "/case/x/y/z/bin/quillfen");
        // With insideBuild, the build folder layout/case/x is an ancestor of the executable, and
        // only then is the source copy expected as a fallback. Otherwise the build folder is a
        // separate folder.
        p.buildDir = c.insideBuild ? base + "/case/x" : base + "/elsewhere";
        QDir().mkpath(p.buildDir);
        for (const QString& s : c.scripts)
            writeTestFile(base + "/case/" + s, "# helper\n");
        const CompanionDiscovery discovery(p);
        std::optional<CompanionCommand> expected;
        if (c.expected)
            expected = script(c.expected->startsWith("source/") ? places.sourceScript : base + "/case/" + *c.expected);
        EXPECT_EQ(discovery.handoffPythonCommand(), expected) << c.name;
    }
}

TEST_F(Discovery, EnvironmentThenScriptThenFoldersThenLoginShell)
{
    const QString cli = makeExecutable(base + "/cli/quillfen-cli");
    const QString notExecutable = writeTestFile(base + "/cli/plain", "x");
    const QString scriptPath = base + "/x/y/z/handoff.py";
    const QString local = userHome + "/.local/bin/quillfen";
    const QString npm = userHome + "/.npm-global/bin/quillfen";
    const QString fromShell = makeExecutable(base + "/shell-bin/quillfen");
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<CompanionCommand> expected;
        int shellRuns;
    };
    // The cases rank the sources. A usable environment variable beats the script, the script beats
    // the home folders, ~/.local/bin beats ~/.npm-global/bin, and the login shell comes last.
    // Shell output counts only when it is a single executable path.
    const Case cases[] = {
        {"QUILLFEN_CLI wins over the script", [&] { env.set("QUILLFEN_CLI", cli); writeTestFile(scriptPath, "#"); },
         CompanionCommand{cli, {}}, 0},
        {"legacy variable", [&] { env.set("BREVOK_CLI", cli); }, CompanionCommand{cli, {}}, 0},
        {"a variable naming a plain file is passed over",
         [&] { env.set("QUILLFEN_CLI", notExecutable); writeTestFile(scriptPath, "#"); }, script(scriptPath), 0},
        {"a variable naming nothing is passed over", [&] { env.set("QUILLFEN_CLI", base + "/gone"); },
         std::nullopt, 1},
        {"~/.local/bin", [&] { makeExecutable(local); makeExecutable(npm); }, CompanionCommand{local, {}}, 0},
        {"~/.npm-global/bin", [&] { makeExecutable(npm); }, CompanionCommand{npm, {}}, 0},
        {"a file that is not executable is passed over", [&] { writeTestFile(local, "x"); }, std::nullopt, 1},
        {"the login shell's path", [&] { shellAnswers(fromShell.toUtf8() + "\n"); }, CompanionCommand{fromShell, {}},
         1},
        {"a greeting before the path", [&] { shellAnswers("Welcome!\n" + fromShell.toUtf8() + "\n"); },
         std::nullopt, 1},
        {"an alias", [&] { shellAnswers("alias quillfen='x'\n"); }, std::nullopt, 1},
        {"output that is not UTF-8", [&] { shellAnswers("/tmp/\xff\xfe\n"); }, std::nullopt, 1},
        {"a path that is not executable", [&] { shellAnswers(notExecutable.toUtf8()); }, std::nullopt, 1},
    };
    // Each case resets the shell log, the answer file, the script, the home folder and both
    // variables, so only its own arrange step decides the result.
    for (const Case& c : cases) {
        QFile::remove(shellCount);
        QFile::remove(base + "/shell-answer");
        QFile::remove(scriptPath);
        QDir(userHome).removeRecursively();
        QDir().mkpath(userHome);
        env.unset("QUILLFEN_CLI");
        env.unset("BREVOK_CLI");
        c.arrange();
        CompanionDiscovery discovery(places);
        EXPECT_EQ(discovery.handoffCommand(), c.expected) << c.name;
        EXPECT_EQ(shellCalls().size(), c.shellRuns) << c.name;
        if (c.shellRuns) {
            // The shell script's $* joins its arguments with spaces, so this shows the shell was
            // started with -lc and the command text command -v quillfen.
            EXPECT_EQ(shellCalls().value(0), "-lc command -v quillfen") << c.name;
        }
    }
}

TEST_F(Discovery, HitsAreRememberedMissesSearchedAgain)
{
    CompanionDiscovery discovery(places);
    EXPECT_EQ(discovery.handoffCommand(), std::nullopt);
    EXPECT_EQ(discovery.handoffCommand(), std::nullopt);
    // Misses are not remembered, so the second miss runs the login shell again and gives two
    // recorded runs.
    EXPECT_EQ(shellCalls().size(), 2) << "each miss asks the login shell again";

    const QString found = makeExecutable(base + "/shell-bin/quillfen");
    shellAnswers(found.toUtf8());
    EXPECT_EQ(discovery.handoffCommand(), (CompanionCommand{found, {}}));
    // After the hit, the found file is deleted and a new candidate appears in ~/.local/bin. The
    // remembered command still comes back, and the shell count only reaches three.
    QFile::remove(found);
    makeExecutable(userHome + "/.local/bin/quillfen");
    EXPECT_EQ(discovery.handoffCommand(), (CompanionCommand{found, {}})) << "a hit stays for the process";
    EXPECT_EQ(shellCalls().size(), 3);
}

TEST_F(Discovery, ThisProgramIsNeverItsOwnCompanion)
{
    // A symbolic link and a hard link to our own executable, in a search folder and from the login shell.
    const QString local = userHome + "/.local/bin/quillfen";
    QDir().mkpath(QFileInfo(local).path());
    ASSERT_TRUE(QFile::link(places.executablePath, local));
    const QString hard = base + "/usr-local/quillfen";
    QDir().mkpath(QFileInfo(hard).path());
    // A hard link shares our executable's file but has its own path and is not a symbolic link, so
    // discovery must recognise the same file by more than its path.
    ASSERT_EQ(::link(QFile::encodeName(places.executablePath).constData(), QFile::encodeName(hard).constData()), 0);
    shellAnswers(hard.toUtf8());
    CompanionDiscovery discovery(places);
    EXPECT_EQ(discovery.handoffCommand(), std::nullopt);
    // Even an environment variable naming our own executable gives none.
    env.set("QUILLFEN_CLI", places.executablePath);
    EXPECT_EQ(discovery.handoffCommand(), std::nullopt);

    // A different program of the same name is fine.
    const QString other = makeExecutable(base + "/other/quillfen", "#!/bin/sh\necho other\n");
    shellAnswers(other.toUtf8());
    EXPECT_EQ(discovery.handoffCommand(), (CompanionCommand{other, {}}));
}

TEST_F(Discovery, AHangingLoginShellIsCutOff)
{
    // exec replaces the shell with sleep, so the process would last 30 s. With shellTimeoutMs at
    // 1500, discovery has to give up and return none.
    places.loginShell = makeExecutable(base + "/slow-shell", "#!/bin/sh\nexec sleep 30\n");
    CompanionDiscovery discovery(places);
    EXPECT_EQ(discovery.handoffCommand(), std::nullopt);
}
