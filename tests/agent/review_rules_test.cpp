// The review's rules without a window: round summaries merged, pin names, the cursor, the diff, the crop, the
// window mapping, the send-back text, the file a pin may open and the note's status rewrite.
#include "AgentTestEnv.h"
#include "agent/NoteStatusWrite.h"
#include "agent/PinWindowMap.h"
#include "agent/ReviewRules.h"
#include "core/JsonFile.h"
#include <QFile>
#include <QJsonDocument>

namespace {
// Parses a literal into a JSON object; text that fails to parse or isn't an object gives an empty
// QJsonObject, so each case can be written as plain JSON.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
// The same for arrays: a literal that isn't an array yields an empty QJsonArray.
QJsonArray arr(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}
} // namespace

// Rounds come from folders named round-N and are merged in order of N, with a later round
// overwriting a pin's row. A file that doesn't parse adds nothing, and neither does one whose pins
// aren't all objects.
TEST(ReviewRules, RoundsMergeInNumericOrderAndLaterRoundsWin)
{
    QTemporaryDir run;
    // Created first yet numbered 10. By name "round-10" sorts before "round-2", so "ten" winning
    // shows that the order is numeric.
    writeTestFile(run.filePath("round-10/summary.json"), R"({"pins":[{"id":"3","summary_zh":"ten"}]})");
    // The numeric id 3 lands on the same key as the string "3". The null and empty ids give no row
    // at all.
    writeTestFile(run.filePath("round-2/summary.json"),
                  R"({"pins":[{"id":3,"summary_zh":"two"},{"id":"4","summary_zh":"four"},{"id":null},{"id":""}]})");
    writeTestFile(run.filePath("round-1/summary.json"), R"({"pins":[{"id":"5","summary_zh":"one"}]})");
    // The stray 7 voids this whole round, which is why pin 5 ends as "one" and not "nine".
    writeTestFile(run.filePath("round-9/summary.json"), R"({"pins":[{"id":"5","summary_zh":"nine"}, 7]})");   // not all objects
    // A round that isn't JSON is passed over without stopping the merge.
    writeTestFile(run.filePath("round-3/summary.json"), "not json");
    // This folder isn't named round-N, so pin 6 never shows up.
    writeTestFile(run.filePath("other/summary.json"), R"({"pins":[{"id":"6"}]})");
    const QMap<QString, QJsonObject> rows = mergedPinRows(run.path());
    EXPECT_EQ(rows.keys(), (QStringList{"3", "4", "5"}));
    EXPECT_EQ(rows["3"]["summary_zh"].toString(), QStringLiteral("ten"));
    EXPECT_EQ(rows["5"]["summary_zh"].toString(), QStringLiteral("one"));
    // Read anew on every call.
    writeTestFile(run.filePath("round-11/summary.json"), R"({"pins":[{"id":"4","summary_zh":"eleven"}]})");
    // Round 11 now outranks round 2 for pin 4.
    EXPECT_EQ(mergedPinRows(run.path())["4"]["summary_zh"].toString(), QStringLiteral("eleven"));
    // A run folder that doesn't exist yields an empty map rather than an error.
    EXPECT_TRUE(mergedPinRows(run.filePath("missing")).isEmpty());
}

// pinIdString takes the id as text and drops a leading plus. For a missing, zero or empty id it
// falls back to the 1-based position, so index 4 gives "5" and index 3 gives "4". The caption
// joins round, position of total and the id, showing "+7" as written.
TEST(ReviewRules, PinIdsAndCaptions)
{
    struct Case {
        const char* pin;
        int index;
        const char* id;
        const char* caption;
    };
    const Case cases[] = {
        {R"({"id":"+7"})", 0, "7", "第 2 轮 · 钉 1/5 · id +7"},
        {R"({"id":3})", 1, "3", "第 2 轮 · 钉 2/5 · id 3"},
        {R"({"id":"3"})", 1, "3", "第 2 轮 · 钉 2/5 · id 3"},
        {R"({"id":"login-btn"})", 2, "login-btn", "第 2 轮 · 钉 3/5 · id login-btn"},
        {R"({})", 4, "5", "第 2 轮 · 钉 5/5 · id 5"},
        {R"({"id":0})", 3, "4", "第 2 轮 · 钉 4/5 · id 4"},
        {R"({"id":""})", 0, "1", "第 2 轮 · 钉 1/5 · id 1"},
    };
    // The pin text is streamed on failure so the failing case can be told apart.
    for (const Case& c : cases) {
        EXPECT_EQ(pinIdString(obj(c.pin), c.index), QString::fromUtf8(c.id)) << c.pin;
        EXPECT_EQ(pinCaption(obj(c.pin), c.index, 2, 5), QString::fromUtf8(c.caption)) << c.pin;
    }
}

// firstOpenPin returns the first pin whose status isn't the string "confirmed", and 0 when all
// are; a numeric status counts as open. nextOpenPin looks past the current index and wraps to the
// front. It gives nullopt for a lone confirmed pin or an empty list.
TEST(ReviewRules, TheCursorSkipsConfirmedPins)
{
    EXPECT_EQ(firstOpenPin(arr(R"([{"status":"confirmed"},{"status":"confirmed"}])")), 0);
    EXPECT_EQ(firstOpenPin(arr(R"([{"status":"confirmed"},{}])")), 1);
    EXPECT_EQ(firstOpenPin(arr(R"([{"status":1},{}])")), 0);
    // Three pins, the first open, the second shown, the third confirmed: the next is the first.
    EXPECT_EQ(nextOpenPin(arr(R"([{},{"status":"confirmed"},{"status":"confirmed"}])"), 1), 0);
    // From index 0 the answer here is 1, not 0: the current pin isn't returned even though it is
    // open.
    EXPECT_EQ(nextOpenPin(arr(R"([{},{},{"status":"open"}])"), 0), 1);
    EXPECT_EQ(nextOpenPin(arr(R"([{"status":"confirmed"}])"), 0), std::nullopt);
    EXPECT_EQ(nextOpenPin(QJsonArray(), 0), std::nullopt);
}

// Status matching is exact, so "Fixed" with a capital falls to Unsure. The second argument marks a
// withdrawn pin, whose text adds the withdrawn note to the unsure one. An empty summary gets a
// stock line and markup passes through unescaped. stringList keeps only the string items of an
// array and gives nothing for a non-array.
TEST(ReviewRules, VerdictsAndSummaries)
{
    EXPECT_EQ(verdictFor(obj(R"({"status":"fixed"})"), false).text, QStringLiteral("已改"));
    EXPECT_EQ(verdictFor(obj(R"({"status":"fixed"})"), false).tone, Verdict::Fixed);
    EXPECT_EQ(verdictFor(obj(R"({"status":"not-fixed"})"), false).tone, Verdict::NotFixed);
    EXPECT_EQ(verdictFor(obj(R"({"status":"Fixed"})"), false).tone, Verdict::Unsure);
    EXPECT_EQ(verdictFor(QJsonObject(), true).text, QStringLiteral("不确定 · 已撤回"));
    EXPECT_EQ(summaryText(obj(R"({"summary_zh":""})")), QStringLiteral("没有中文说明"));
    EXPECT_EQ(summaryText(obj(R"({"summary_zh":"<b>改好了</b>"})")), QStringLiteral("<b>改好了</b>"));
    EXPECT_EQ(stringList(QJsonDocument::fromJson(R"(["a", 1, "b", null])").array()), (QStringList{"a", "b"}));
    EXPECT_TRUE(stringList(QJsonValue(QStringLiteral("a"))).isEmpty());
}

// The header lines "--- " and "+++ " stay Plain even though they start with - and +. Other lines
// go by their first character, and each line's text ends with a newline, even the last one that
// had none.
TEST(ReviewRules, DiffLinesAreColouredByTheirFirstCharacter)
{
    const QList<DiffLine> lines = coloredDiffLines(QStringLiteral("--- a/x\n+++ b/x\n-old\n+new"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].kind, DiffLine::Plain);
    EXPECT_EQ(lines[1].kind, DiffLine::Plain);
    EXPECT_EQ(lines[2].kind, DiffLine::Removed);
    EXPECT_EQ(lines[3].kind, DiffLine::Added);
    EXPECT_EQ(lines[3].text, QStringLiteral("+new\n"));

    // An empty diff becomes a one-line notice followed by a blank line.
    const QList<DiffLine> empty = coloredDiffLines(QString());
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[0].text, QStringLiteral("这一轮没有代码差异。\n"));
    EXPECT_EQ(empty[1].text, QStringLiteral("\n"));

    // A huge diff is cut, and says so.
    QString huge;
    for (int i = 0; i < 50; ++i)
        huge += QStringLiteral("+line\n");
    // With a limit of 10, fifty lines give ten kept lines plus one closing line that names the
    // limit.
    const QList<DiffLine> cut = coloredDiffLines(huge, 10);
    ASSERT_EQ(cut.size(), 11);
    EXPECT_TRUE(cut.last().text.contains(QStringLiteral("10")));
}

// The crop is 480 by 320, centred on the pin and clipped to the image. At (1000,1000) it spans
// 760..1240 and 840..1160. At (100,50) the left and top edges clip to 0, leaving 340 by 210.
TEST(ReviewRules, CropAroundAPin)
{
    EXPECT_EQ(cropRect(3024, 1964, 100, 50), QRect(0, 0, 340, 210));
    EXPECT_EQ(cropRect(3024, 1964, 1000, 1000), QRect(760, 840, 480, 320));
    // 3263 − 240 = 3023, which leaves a single column before the 3024-pixel edge; such a sliver
    // gives nothing, as does a pin far outside the image.
    EXPECT_EQ(cropRect(3024, 1964, 3263, 100), std::nullopt);   // a strip one pixel wide
    EXPECT_EQ(cropRect(100, 100, 5000, 5000), std::nullopt);
}

// The pin stores its place as fractions of a window named by owner and title. pinOnCurrentWindow
// picks a matching entry and maps the fractions into screen pixels. With match at (100,200) and
// 800 by 600: 100 + 0.5·800 = 500 and 200 + 0.25·600 = 350, and times the scale 2 that gives
// (1000,700).
TEST(ReviewRules, PinsFollowTheirWindow)
{
    const QJsonObject pin = obj(R"({"window_nx":0.5,"window_ny":0.25,"window":{"owner":"Editor","title":"main.c"}})");
    WindowEntry small{1, 0, 0.0, 0.0, 40.0, 600.0, QStringLiteral("Editor"), QStringLiteral("main.c")};
    WindowEntry panel{1, 3, 100.0, 200.0, 800.0, 600.0, QStringLiteral("Editor"), QStringLiteral("main.c")};
    WindowEntry other{1, 0, 0.0, 0.0, 800.0, 600.0, QStringLiteral("Editor"), QStringLiteral("other.c")};
    WindowEntry match{1, 0, 100.0, 200.0, 800.0, 600.0, QStringLiteral("Editor"), QStringLiteral("main.c")};
    const QRectF screen(0, 0, 1512, 982);
    // small and panel share owner and title with the pin yet aren't chosen, and other's title
    // differs. The second call shows that none of the three is enough on its own.
    EXPECT_EQ(pinOnCurrentWindow(pin, screen, 2.0, {small, panel, other, match}), QPoint(1000, 700));
    EXPECT_EQ(pinOnCurrentWindow(pin, screen, 2.0, {small, panel, other}), std::nullopt);
    // A second screen to the right: the window's place counts from that screen's corner.
    WindowEntry right = match;
    right.x = 1612.0;
    // The window's x counts from the screen's left edge: 1612 − 1512 = 100, so the point is
    // (500,350) at scale 1.
    EXPECT_EQ(pinOnCurrentWindow(pin, QRectF(1512, 0, 1920, 1080), 1.0, {right}), QPoint(500, 350));
    EXPECT_EQ(pinOnCurrentWindow(pin, screen, 1.0, {right}), std::nullopt);   // off this screen
    // A pin whose window has an empty owner and title matches nothing.
    EXPECT_EQ(pinOnCurrentWindow(obj(R"({"window_nx":0.5,"window_ny":0.25,"window":{"owner":"","title":""}})"), screen,
                                 2.0, {match}),
              std::nullopt);
    // A fraction given as a string, with no title, is refused as well.
    EXPECT_EQ(pinOnCurrentWindow(obj(R"({"window_nx":"0.5","window_ny":0.25,"window":{"owner":"Editor"}})"), screen,
                                 2.0, {match}),
              std::nullopt);
}

// An empty remark becomes a stock request. A remark of spaces is kept as typed, neither trimmed
// nor replaced.
TEST(ReviewRules, SendBackFeedbackKeepsTheRemarkAsTyped)
{
    EXPECT_EQ(sendBackFeedback("4", ""), QStringLiteral("pin 4: 请再看这颗钉子"));
    EXPECT_EQ(sendBackFeedback("4", "   "), QStringLiteral("pin 4:    "));
    EXPECT_EQ(sendBackFeedback("a", "bigger"), QStringLiteral("pin a: bigger"));
}

TEST(ReviewRules, OnlyAPlainFileInsideTheProjectOpens)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("project");
    writeTestFile(project + "/src/app.py", "x");
    writeTestFile(project + "/run.sh", "#!/bin/sh\n");
    // Readable and executable by the owner only, so run.sh is refused for being executable.
    QFile::setPermissions(project + "/run.sh", QFile::ReadOwner | QFile::ExeOwner);
    writeTestFile(project + "/app.desktop", "[Desktop Entry]\n");
    writeTestFile(dir.filePath("secret.txt"), "s");
    // escape.txt sits inside the project but links to a file outside it, while inside.py links to
    // a file within.
    QFile::link(dir.filePath("secret.txt"), project + "/escape.txt");
    QFile::link(project + "/src/app.py", project + "/inside.py");
    // Canonical, so both src/app.py and the inside.py link are expected to yield the resolved
    // target's path.
    const QString real = QFileInfo(project + "/src/app.py").canonicalFilePath();
    struct Case {
        QStringList files;
        std::optional<QString> expected;
    };
    // In the first case a good path is followed by one that leaves the project, and the good one
    // still opens.
    const Case cases[] = {
        {{"src/app.py", "../x"}, real},
        {{"inside.py"}, real},
        {{"../secret.txt"}, std::nullopt},
        {{"src/..app.py"}, std::nullopt},   // any two dots refuse
        {{"escape.txt"}, std::nullopt},
        {{"run.sh"}, std::nullopt},
        {{"app.desktop"}, std::nullopt},
        {{"src"}, std::nullopt},
        {{"missing.py"}, std::nullopt},
        {{}, std::nullopt},
        {{"/etc/passwd"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(changedFileToOpen(project, c.files), c.expected) << c.files.join(',').toStdString();
    // With no project folder nothing opens, not even a path that works above.
    EXPECT_EQ(changedFileToOpen(QString(), {"src/app.py"}), std::nullopt);
}

// rewritePinStatus sets the status of the pin at an index in a note file and keeps every other
// key. pins is false for a missing file, an index past the end or a pin that isn't an object.
// written is false when the write itself fails.
TEST(ReviewRules, APinStatusIsRewrittenInPlaceOfTheNote)
{
    QTemporaryDir dir;
    const QString note = writeTestFile(dir.filePath("notes/n.json"),
                                       R"({"pins":[{"id":1,"note":"a"},{"id":2,"status":"ai-fixed"}],"title":"t"})");
    const PinStatusWrite w = rewritePinStatus(note, 1, "confirmed");
    ASSERT_TRUE(w.pins);
    EXPECT_TRUE(w.written);
    const QJsonObject back = readJsonObjectFile(note).value();
    // Index 1 is the second pin, whose "ai-fixed" becomes "confirmed".
    EXPECT_EQ(back["pins"].toArray()[1].toObject()["status"].toString(), QStringLiteral("confirmed"));
    EXPECT_EQ(back["pins"].toArray()[0].toObject(), obj(R"({"id":1,"note":"a"})"));
    EXPECT_EQ(back["title"].toString(), QStringLiteral("t"));

    // The note has two pins, so index 2 is past the end.
    EXPECT_FALSE(rewritePinStatus(note, 2, "confirmed").pins);
    EXPECT_FALSE(rewritePinStatus(dir.filePath("missing.json"), 0, "confirmed").pins);
    writeTestFile(dir.filePath("bad.json"), R"({"pins":[1]})");
    // A pin that isn't an object is refused too.
    EXPECT_FALSE(rewritePinStatus(dir.filePath("bad.json"), 0, "confirmed").pins);

    // A note whose name leaves no room for the temporary file beside it: it reads, but the write fails, for
    // root as for anyone. The note is untouched and the caller is told.
    const QString longNote = writeTestFile(dir.filePath("notes/" + QString(245, u'n') + ".json"),
                                           R"({"pins":[{"id":1,"note":"a"}]})");
    // 245 n's plus ".json" make a 250-character name. pins is true here, so the failure lies in
    // writing, not reading.
    const PinStatusWrite refused = rewritePinStatus(longNote, 0, "confirmed");
    EXPECT_TRUE(refused.pins);
    EXPECT_FALSE(refused.written);
    EXPECT_FALSE(readJsonObjectFile(longNote).value()["pins"].toArray()[0].toObject().contains("status"));
    // Only n.json and the long note remain.
    EXPECT_EQ(QDir(dir.filePath("notes")).entryList(QDir::Files | QDir::Hidden).size(), 2);   // no temporary left
}
