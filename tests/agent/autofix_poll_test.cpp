// What one poll of a round makes of the status file, and the companion tool's argument lists.
#include "AgentTestEnv.h"
#include "agent/AutofixLaunch.h"
#include "agent/RunPoll.h"
#include <QJsonDocument>

namespace {
// Invalid or non-object JSON gives an empty object, so a case must not depend on a malformed
// literal.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

struct PollCase {
    const char* name;
    std::optional<QJsonObject> status;
    qint64 launched;
    bool gone;
    PollOutcome expected;
};

// Expected outcome while a round is in progress. Only kind and rowText are set; title and body
// stay empty.
PollOutcome running(const QString& row)
{
    PollOutcome o;
    o.kind = PollOutcome::Running;
    o.rowText = row;
    return o;
}

// Expected outcome for a finished round. The title is the Done title for Done and the failure
// title for any other kind, and round and folder stay unset unless they are passed.
PollOutcome final(PollOutcome::Kind kind, const QString& body, std::optional<qint64> round = std::nullopt,
                  std::optional<QString> folder = std::nullopt)
{
    PollOutcome o;
    o.kind = kind;
    o.title = kind == PollOutcome::Done ? QStringLiteral("自动修复完成") : QStringLiteral("自动修复失败");
    o.body = body;
    o.round = round;
    o.folder = folder;
    return o;
}
} // namespace

TEST(AutofixPoll, StatusFilesTable)
{
    // The failure body expected when a status carries no text of its own: a pointer to session
    // s1's log under the runs folder.
    const QString log = QStringLiteral("查看 ~/.quillfen/runs/s1/log.txt");
    // When the process has exited without a final status for the launched round, this prefix goes
    // before the log pointer.
    const QString gone = QStringLiteral("exited without status. ") + log;
    // The {} rows expect a default PollOutcome, the same as having no file. A round of 0 or no
    // round leaves the number out of the row. A round given as digits counts for the running row
    // but is not adopted on a final outcome.
    const std::vector<PollCase> cases = {
        {"no file", std::nullopt, 1, false, {}},
        {"empty status", obj(R"({"status": ""})"), 1, false, {}},
        {"status not text", obj(R"({"status": 3})"), 1, false, {}},
        {"running round 2", obj(R"({"status": "running", "round": 2})"), 2, false, running("自动修复:进行中 第2轮")},
        {"running round as digits", obj(R"({"status": "running", "round": "3"})"), 3, false, running("自动修复:进行中 第3轮")},
        {"running round 0", obj(R"({"status": "running", "round": 0})"), 1, false, running("自动修复:进行中")},
        {"running without round", obj(R"({"status": "running"})"), 1, false, running("自动修复:进行中")},
        {"done with folder", obj(R"({"status": "done", "round": 2, "folder": "/p"})"), 2, false,
         final(PollOutcome::Done, "看改前改后，确认或打回。", 2, QStringLiteral("/p"))},
        {"done with summaries", obj(R"({"status": "done", "round": 1, "summary_en": "Bigger.", "summary_line": "x"})"), 1,
         false, final(PollOutcome::Done, "Bigger.", 1)},
        {"done with empty summary_en", obj(R"({"status": "done", "round": 1, "summary_en": ""})"), 1, false,
         final(PollOutcome::Done, "", 1)},
        {"done with summary_line only", obj(R"({"status": "done", "round": 1, "summary_line": "line"})"), 1, false,
         final(PollOutcome::Done, "line", 1)},
        {"any other final word", obj(R"({"status": "finished", "round": 1})"), 1, false, final(PollOutcome::Done, "看改前改后，确认或打回。", 1)},
        {"final round as digits is not adopted", obj(R"({"status": "done", "round": "2"})"), 2, false,
         final(PollOutcome::Done, "看改前改后，确认或打回。")},
        {"failed without summary", obj(R"({"status": "failed", "round": 1})"), 1, false, final(PollOutcome::Failed, log, 1)},
        {"failed with error", obj(R"({"status": "failed", "round": 1, "summary_en": "", "error": "engine missing"})"), 1,
         false, final(PollOutcome::Failed, "engine missing", 1)},
        {"failed with summary", obj(R"({"status": "failed", "round": 1, "summary_en": "Gave up.", "error": "e"})"), 1,
         false, final(PollOutcome::Failed, "Gave up.", 1)},
        {"stale final of round 1 while 2 runs", obj(R"({"status": "done", "round": 1})"), 2, false,
         running("自动修复:进行中 第2轮")},
        {"stale failure of round 1 while 2 runs", obj(R"({"status": "failed", "round": 1})"), 2, false,
         running("自动修复:进行中 第2轮")},
        {"process gone, still running", obj(R"({"status": "running", "round": 1})"), 1, true,
         final(PollOutcome::Failed, gone)},
        {"process gone, no file", std::nullopt, 1, true, final(PollOutcome::Failed, gone)},
        {"process gone, stale final", obj(R"({"status": "done", "round": 1})"), 2, true, final(PollOutcome::Failed, gone)},
        {"process gone, real final", obj(R"({"status": "done", "round": 2})"), 2, true,
         final(PollOutcome::Done, "看改前改后，确认或打回。", 2)},
    };
    // Body choice in the table: a present summary_en wins even when empty, then summary_line. For
    // failures, a non-empty summary_en wins over error, and the log pointer is used when both are
    // missing. A final status for a round below the launched one is shown as the launched round
    // still running.
    for (const PollCase& c : cases) {
        // Brace-initialized, in order, from the status, the session name, the launched round and
        // whether the process is gone. Once the process is gone, only a final status for the
        // launched round avoids the "exited without status" failure.
        const PollOutcome got = pollOutcome({c.status, QStringLiteral("s1"), c.launched, c.gone});
        // Each field is checked on its own, so a failure names both the case and the field that
        // differs.
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.rowText, c.expected.rowText) << c.name;
        EXPECT_EQ(got.title, c.expected.title) << c.name;
        EXPECT_EQ(got.body, c.expected.body) << c.name;
        EXPECT_EQ(got.round, c.expected.round) << c.name;
        EXPECT_EQ(got.folder, c.expected.folder) << c.name;
    }
}

TEST(AutofixPoll, UnusableFilesCountAsNoStatus)
{
    QTemporaryDir dir;
    // Each of these must read as no status: an empty file, invalid JSON, an array and an object
    // without a status key.
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"empty file", ""}, {"not JSON", "{status: running"}, {"an array", R"(["running"])"}, {"empty object", "{}"}};
    for (const auto& [name, bytes] : files) {
        const QString path = writeTestFile(dir.filePath(QString::fromLatin1(name)), bytes);
        EXPECT_FALSE(readRunStatus(path)) << name;
    }
    EXPECT_FALSE(readRunStatus(dir.filePath(QStringLiteral("missing.json"))));
    // An object with a status key is enough to count as a status.
    EXPECT_TRUE(readRunStatus(writeTestFile(dir.filePath(QStringLiteral("ok")), R"({"status":"done"})")));
}

TEST(AutofixLaunch, ArgumentLists)
{
    // A command with arguments puts them before the subcommand; a bare command starts with the
    // subcommand itself.
    const CompanionCommand tool{QStringLiteral("/usr/bin/python3"), {QStringLiteral("/x/handoff.py")}};
    const CompanionCommand bare{QStringLiteral("/usr/local/bin/quillfen"), {}};
    EXPECT_EQ(autofixArguments(tool, "/n/tavu-1.json", 1, {}, {}),
              (QStringList{"/x/handoff.py", "autofix", "/n/tavu-1.json", "--round", "1"}));
    // Feedback and pin are added only when non-empty, feedback first. The path stays a single
    // argument even with a space in it.
    EXPECT_EQ(autofixArguments(bare, "/n/a b.json", 3, "pin 4: 请再看这颗钉子", "4"),
              (QStringList{"autofix", "/n/a b.json", "--round", "3", "--feedback", "pin 4: 请再看这颗钉子", "--pin", "4"}));
    EXPECT_EQ(autofixArguments(bare, "/n.json", 2, {}, "7"), (QStringList{"autofix", "/n.json", "--round", "2", "--pin", "7"}));
    // A single space is not empty, so --feedback is still passed.
    EXPECT_EQ(autofixArguments(bare, "/n.json", 2, " ", {}), (QStringList{"autofix", "/n.json", "--round", "2", "--feedback", " "}));
    // revert takes the session and round as plain positional arguments, with no --round flag.
    EXPECT_EQ(revertArguments(tool, "tavu-1", 2), (QStringList{"/x/handoff.py", "revert", "tavu-1", "2"}));
}
