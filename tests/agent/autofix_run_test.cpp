// Starting and following an autofix run with the real helper script and a stand-in engine.
#include "AutofixFixture.h"
#include "agent/AutofixRun.h"
#include "agent/HandoffPrompt.h"
#include "agent/ProjectBindings.h"
#include "agent/ProjectFolderDialog.h"
#include <QFile>
#include <csignal>

namespace {
// Records every callback AutofixRun makes so tests can check them afterwards. replaceAnswer is
// what confirmReplaceRun returns, and replaceAsked counts how often it was asked.
struct Recorder {
    QList<QPair<QString, QString>> notes;
    QList<QPair<QString, QString>> states;
    QStringList reviews;
    QList<QByteArray> prompts;
    int replaceAsked = 0;
    bool replaceAnswer = true;
};

// Every callback captures r by reference, so the recorder must outlive the run. The 100 ms poll
// keeps the waits short.
AutofixRun::Options optionsFor(Recorder& r, std::function<std::optional<CompanionCommand>()> command)
{
    AutofixRun::Options o;
    o.handoffCommand = std::move(command);
    o.notify = [&r](const QString& t, const QString& b) { r.notes.append({t, b}); };
    o.copyPrompt = [&r](const QByteArray& bytes) { r.prompts << bytes; };
    o.applyRunState = [&r](const QString& s, const QString& row) { r.states.append({s, row}); };
    o.openReview = [&r](const QString& note) { r.reviews << note; };
    o.confirmReplaceRun = [&r] {
        ++r.replaceAsked;
        return r.replaceAnswer;
    };
    o.pollIntervalMs = 100;
    return o;
}

// In /proc/<pid>/stat the state letter follows the last ')' of the command name and one space, so
// names that contain parentheses don't throw off the search. A zombie (Z) or a missing entry
// counts as not alive.
bool alive(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = f.readAll();
    return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
}

class AutofixRunTest : public AutofixFixture {
protected:
    void TearDown() override
    {
        // Clears any folder asker set by a test, so a lambda capturing that test's locals can't
        // reach the next test.
        setProjectFolderAsker({});
        AutofixFixture::TearDown();
    }
    Recorder rec;
};
} // namespace

TEST_F(AutofixRunTest, ARoundGoesFromRunningToDoneAndOpensTheReview)
{
    // The engine waits 0.6 s, writes a new app.py into the project and reports a summary. The wait
    // keeps the run watched for the check right after the start.
    plan(QJsonObject{{"sleep", 0.6}, {"write", QJsonObject{{"src/app.py", "size = 14\n"}}}, {"summary_en", "Bigger."}});
    AutofixRun run(optionsFor(rec, [] { return std::optional(helper()); }));
    // The prompt bytes are empty; with the note bound they are never copied, as the last check
    // confirms.
    run.startAutoFixAfterSend(note(twoPins()), noteFile, QByteArray());
    ASSERT_TRUE(run.watching());
    // The running state must already be applied when the start returns, before any poll.
    EXPECT_EQ(rec.states.first(), qMakePair(QStringLiteral("running"), QStringLiteral("自动修复:进行中 第1轮")));
    ASSERT_TRUE(waitUntil([&] { return !run.watching(); }));
    EXPECT_EQ(rec.states.last(), qMakePair(QStringLiteral("done"), QString()));
    EXPECT_EQ(rec.notes, (QList<QPair<QString, QString>>{{"自动修复完成", "Bigger."}}));
    EXPECT_EQ(rec.reviews, QStringList{noteFile});
    EXPECT_EQ(run.session(), QStringLiteral("tavu-20261216-101500"));
    EXPECT_EQ(run.round(), 1);
    // Canonical paths compare equal even when the temporary root sits behind a symlink.
    EXPECT_EQ(QFileInfo(run.folder()).canonicalFilePath(), QFileInfo(project).canonicalFilePath());
    EXPECT_EQ(readTestFile(project + QStringLiteral("/src/app.py")), "size = 14\n");
    EXPECT_TRUE(rec.prompts.isEmpty());
}

TEST_F(AutofixRunTest, AFailedRoundNotifiesAndOpensTheReviewOnlyWithASummary)
{
    // The engine fails: the helper still writes the round summary, so the review opens.
    plan(QJsonObject{{"exit", 3}});
    AutofixRun run(optionsFor(rec, [] { return std::optional(helper()); }));
    run.launchAutofix(noteFile, 1, {}, {});
    ASSERT_TRUE(waitUntil([&] { return !run.watching(); }));
    EXPECT_EQ(rec.states.last(), qMakePair(QStringLiteral("failed"), QString()));
    ASSERT_EQ(rec.notes.size(), 1);
    EXPECT_EQ(rec.notes[0].first, QStringLiteral("自动修复失败"));
    EXPECT_EQ(rec.reviews, QStringList{noteFile});

    // No binding for the note: the round fails before the engine, without a summary.
    rec = Recorder();
    // The first round's summary is removed, so a review can open only if the second round writes a
    // new one.
    QFile::remove(runFile(QStringLiteral("round-1/summary.json")));
    // An empty bindings file leaves the note's window title unbound.
    writeJsonFileAtomic(userFile(QStringLiteral(".quillfen/projects.json")), QJsonObject{});
    run.launchAutofix(noteFile, 1, {}, {});
    ASSERT_TRUE(waitUntil([&] { return !run.watching(); }));
    EXPECT_EQ(rec.states.last().first, QStringLiteral("failed"));
    EXPECT_TRUE(rec.reviews.isEmpty());
}

TEST_F(AutofixRunTest, StartPaths)
{
    // No binding target: the prompt is copied and the user told, no folder asked.
    int asked = 0;
    // The asker returns no folder, which is treated as a cancel.
    setProjectFolderAsker([&](const QString&, const QString&) {
        ++asked;
        return std::optional<QString>();
    });
    AutofixRun run(optionsFor(rec, [] { return std::optional(helper()); }));
    QJsonObject untargeted = note(twoPins());
    // Without window and app the note names no target, so nothing can be bound.
    untargeted.remove(QStringLiteral("window"));
    untargeted.remove(QStringLiteral("app"));
    run.startAutoFixAfterSend(untargeted, noteFile, "bytes");
    EXPECT_EQ(rec.notes, (QList<QPair<QString, QString>>{{"没有可绑定的目标", "这次已复制交接提示。"}}));
    EXPECT_EQ(rec.prompts, QList<QByteArray>{"bytes"});
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(run.watching());

    // An unbound target asks; cancelling copies the prompt silently and binds nothing.
    rec = Recorder();
    QJsonObject other = note(twoPins());
    // "Other App" has no binding, so this start must ask for a folder.
    other.insert(QStringLiteral("window"), QJsonObject{{"title", "Other App"}});
    run.startAutoFixAfterSend(other, noteFile, "bytes");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rec.notes.isEmpty());
    EXPECT_EQ(rec.prompts.size(), 1);
    EXPECT_FALSE(lookupFolder(QStringLiteral("Other App")));

    // Answered once, the next run for the same target starts without asking.
    setProjectFolderAsker([&](const QString&, const QString&) {
        ++asked;
        return std::optional<QString>(project);
    });
    // A 3 s engine keeps this run watched while the replace prompts below are exercised.
    plan(QJsonObject{{"sleep", 3}});
    // This time the asker returns the project. asked reaches 2 and the binding is stored, so the
    // later starts for Other App don't ask.
    run.startAutoFixAfterSend(other, noteFile, "bytes");
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(run.watching());
    const QString second = writeNote(QStringLiteral("tavu-20261216-101600"), twoPins());
    // Another note while this one is watched: asked first; "no" keeps the watched run and copies the prompt.
    rec.replaceAnswer = false;
    run.startAutoFixAfterSend(other, second, "second");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rec.replaceAsked, 1);
    EXPECT_EQ(run.noteFile(), noteFile);
    EXPECT_EQ(rec.prompts.last(), QByteArray("second"));
    rec.replaceAnswer = true;
    // Accepting the replacement makes the second note the watched one.
    run.startAutoFixAfterSend(other, second, "second");
    EXPECT_EQ(rec.replaceAsked, 2);
    EXPECT_EQ(run.noteFile(), second);
}

TEST_F(AutofixRunTest, NoToolOrAFailedStartTellsTheUserAndCopiesThePrompt)
{
    // A provider that returns nothing means no companion tool was found.
    AutofixRun none(optionsFor(rec, [] { return std::optional<CompanionCommand>(); }));
    none.launchAutofix(noteFile, 1, {}, {});
    EXPECT_EQ(rec.notes, (QList<QPair<QString, QString>>{{"找不到 quillfen", "设置 QUILLFEN_CLI，或把 quillfen 放到 PATH。"}}));
    ASSERT_EQ(rec.prompts.size(), 1);
    // The copied prompt is the note file's bytes exactly as they are on disk.
    EXPECT_EQ(rec.prompts[0], readTestFile(noteFile));
    EXPECT_FALSE(none.watching());
    EXPECT_TRUE(none.session().isEmpty());
    EXPECT_TRUE(rec.states.isEmpty());

    rec = Recorder();
    // The program path doesn't exist, so the process fails to start.
    AutofixRun broken(optionsFor(rec, [this] {
        return std::optional(CompanionCommand{root.filePath(QStringLiteral("no-such-tool")), {}});
    }));
    broken.launchAutofix(noteFile, 2, {}, {});
    ASSERT_EQ(rec.notes.size(), 1);
    EXPECT_EQ(rec.notes[0].first, QStringLiteral("自动修复没有启动"));
    EXPECT_FALSE(rec.notes[0].second.isEmpty());
    // the hand-off is not lost: the prompt carries the note as written
    ASSERT_EQ(rec.prompts.size(), 1);
    EXPECT_EQ(rec.prompts[0], readTestFile(noteFile));
    EXPECT_FALSE(broken.watching());
    EXPECT_TRUE(rec.states.isEmpty());
    EXPECT_EQ(broken.round(), 2);   // the run's fields take the new round even so
}

TEST_F(AutofixRunTest, AToolThatEndsWithoutAFinalStatusIsShownAsFailed)
{
    // A tool that writes "running" and exits.
    const QString tool = writeTestFile(root.filePath(QStringLiteral("quits.sh")), QByteArray(
        "#!/bin/sh\nd=\"$HOME/.quillfen/runs/tavu-20261216-101500\"\nmkdir -p \"$d\"\n"
        "printf '{\"status\":\"running\",\"round\":1}' > \"$d/status.json\"\n"));
    // Owner read, write and execute; without the execute bit the process could not start.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AutofixRun run(optionsFor(rec, [tool] { return std::optional(CompanionCommand{tool, {}}); }));
    run.launchAutofix(noteFile, 1, {}, {});
    // A shorter deadline, because the run should end as soon as a poll notices the exit.
    ASSERT_TRUE(waitUntil([&] { return !run.watching(); }, 10000));
    EXPECT_EQ(rec.states.last().first, QStringLiteral("failed"));
    ASSERT_EQ(rec.notes.size(), 1);
    EXPECT_TRUE(rec.notes[0].second.startsWith(QStringLiteral("exited without status")));
}

TEST_F(AutofixRunTest, AStaleFinalStatusDoesNotEndTheNextRound)
{
    // A final status left by round 1 is already in the session folder before round 2 starts.
    writeTestFile(runFile(QStringLiteral("status.json")), R"({"status":"done","round":1,"folder":"/old"})");
    plan(QJsonObject{{"sleep", 1.0}});
    AutofixRun run(optionsFor(rec, [] { return std::optional(helper()); }));
    run.launchAutofix(noteFile, 2, QStringLiteral("pin 1: 请再看这颗钉子"), QStringLiteral("1"));
    // Polls directly while the 1 s engine still runs. Whether the file still holds the old round-1
    // final or already the new running status, the watch must go on.
    QThread::msleep(150);
    run.pollAutofix();
    EXPECT_TRUE(run.watching());
    ASSERT_TRUE(waitUntil([&] { return !run.watching(); }));
    EXPECT_EQ(run.round(), 2);
    EXPECT_EQ(rec.states.last().first, QStringLiteral("done"));
}

TEST_F(AutofixRunTest, TheToolOutlivesTheRunObject)
{
    plan(QJsonObject{{"sleep", 2.0}});
    qint64 pid = 0;
    {
        AutofixRun run(optionsFor(rec, [] { return std::optional(helper()); }));
        run.launchAutofix(noteFile, 1, {}, {});
        // The process id is taken inside the block, before the run object is destroyed.
        pid = run.processId();
    }
    ASSERT_GT(pid, 0);
    // The tool must still be running its 2 s plan after the run object is gone.
    EXPECT_TRUE(alive(pid));
    // It finishes its round on its own.
    ASSERT_TRUE(waitUntil([&] { return readJsonObjectFile(runFile(QStringLiteral("status.json")))
                                           .value_or(QJsonObject())
                                           .value(QStringLiteral("status")) == QStringLiteral("done"); }));
}
