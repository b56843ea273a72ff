// Installing the built program (with its companion helper script, desktop entry and icon) into a prefix and removing it again, with the project's own scripts.
#include "support/TestEnv.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Outcome of one child process; status stays -1 when the program did not start, did not finish in
// time or crashed, so any `ASSERT_EQ(status, 0)` fails in those cases.
struct Result {
    int status = -1;
    QString output;
};

// Runs a program to completion with stdout and stderr merged, so a failed assertion can print
// everything the script said. It waits up to 10 s to start and 120 s to finish, and on either
// timeout it returns the untouched Result.
Result run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Result r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000))
        return r;
    // The exit code only means something after a normal exit; a crash is folded into -1 as well.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// Lists regular files under dir, recursively, as paths relative to dir. Sorting makes the
// comparison against a literal list independent of directory order. Directories are not listed, so
// an empty leftover folder is invisible here.
QStringList filesBelow(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The macro is a string literal, so it is pasted onto "/tools" at compile time.
const QString tools = QStringLiteral(QUILLFEN_SOURCE_DIR "/tools");
} // namespace

TEST(Install, PutsTheProgramDesktopEntryAndIconUnderThePrefixAndUninstallTakesThemAway)
{
    const QString prefix = testRoot() + QStringLiteral("/install prefix");   // a space, as in many home folders
    // Clears files left by an earlier run; the exact file-list checks below would fail otherwise.
    QDir(prefix).removeRecursively();
    // A file that neither script created, used later to show that install and uninstall leave
    // unrelated files in shared folders alone.
    const QString own = writeTestFile(prefix + "/share/applications/other.desktop", "[Desktop Entry]\n");

    // Started through bash, so the scripts need no execute bit; the install script gets the build
    // folder and the prefix.
    const Result installed = run(QStringLiteral("bash"), {tools + "/install", QStringLiteral(QUILLFEN_BINARY_DIR), prefix});
    ASSERT_EQ(installed.status, 0) << installed.output.toStdString();
    // installed-files.txt is the record that the uninstall script works from.
    EXPECT_EQ(filesBelow(prefix), (QStringList{"bin/quillfen",
                                               "share/applications/other.desktop",
                                               "share/applications/quillfen.desktop",
                                               "share/icons/hicolor/scalable/apps/quillfen.svg",
                                               "share/quillfen/handoff.py",
                                               "share/quillfen/installed-files.txt"}));
    EXPECT_TRUE(QFileInfo(prefix + "/bin/quillfen").isExecutable());
    EXPECT_TRUE(QFileInfo(prefix + "/share/quillfen/handoff.py").isExecutable());

    // The desktop entry passes the freedesktop checks and names the installed program and icon.
    const QString entry = prefix + "/share/applications/quillfen.desktop";
    // The validator can exit with 0 and still print hints, so the next check also requires empty
    // output.
    const Result valid = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(valid.status, 0) << valid.output.toStdString();
    EXPECT_TRUE(valid.output.trimmed().isEmpty()) << valid.output.toStdString();
    const QString text = QString::fromUtf8(readTestFile(entry));
    // The newlines on both sides make the key match a whole line, not a prefix such as
    // "Exec=quillfen-x".
    EXPECT_TRUE(text.contains("\nExec=quillfen\n"));
    EXPECT_TRUE(text.contains("\nIcon=quillfen\n"));
    EXPECT_TRUE(readTestFile(prefix + "/share/icons/hicolor/scalable/apps/quillfen.svg").contains("<svg"));

    // A line slipped into the list that points outside the prefix is left alone.
    const QString outside = writeTestFile(testRoot() + "/outside/keep.txt", "not ours");
    // Appending keeps the genuine records. Two entries are added: an absolute path outside the
    // prefix, and a path with ".." that starts at the prefix but resolves outside it.
    QFile list(prefix + "/share/quillfen/installed-files.txt");
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write((outside + "\n" + prefix + "/../outside/keep.txt\n").toUtf8());
    list.close();

    const Result removed = run(QStringLiteral("bash"), {tools + "/uninstall", prefix});
    ASSERT_EQ(removed.status, 0) << removed.output.toStdString();
    EXPECT_EQ(filesBelow(prefix), QStringList{"share/applications/other.desktop"});
    // filesBelow cannot see empty directories, so the program's own share folder is checked
    // directly.
    EXPECT_FALSE(QFileInfo::exists(prefix + "/share/quillfen"));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(outside));

    // Nothing left to remove is not an error.
    const Result again = run(QStringLiteral("bash"), {tools + "/uninstall", prefix});
    EXPECT_EQ(again.status, 0) << again.output.toStdString();
}
