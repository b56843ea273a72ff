// Which pin a verification shows and the names it writes: rules without a window.
#include "AgentTestEnv.h"
#include "agent/NoteStatusWrite.h"
#include "agent/PinVerifyRules.h"
#include "core/JsonFile.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

TEST(PinVerifyRules, ThePinIsTheFirstAiFixedElseTheLast)
{
    struct Case {
        const char* name;
        const char* note;
        std::optional<VerifyPick> pick;
    };
    const Case cases[] = {
        {"first of two ai-fixed", R"({"pins":[{"id":1,"status":"open"},{"id":2,"status":"ai-fixed"},{"id":3,"status":"ai-fixed"}]})",
         VerifyPick{1, "2"}},
        {"none ai-fixed: the last", R"({"pins":[{"id":1,"status":"open"},{"id":2,"status":"confirmed"},{"id":5}]})",
         VerifyPick{2, "5"}},
        {"status compared exactly", R"({"pins":[{"id":1,"status":"AI-FIXED"},{"id":2,"status":" ai-fixed"},{"id":3}]})",
         VerifyPick{2, "3"}},
        {"one pin", R"({"pins":[{"id":9}]})", VerifyPick{0, "9"}},
        {"text id that is a numeral", R"({"pins":[{"id":"7","status":"ai-fixed"}]})", VerifyPick{0, "7"}},
        {"text id that is no numeral: index + 1", R"({"pins":[{"id":1},{"id":2},{"id":"login-button"}]})",
         VerifyPick{2, "3"}},
        {"id 0: index + 1", R"({"pins":[{"id":0},{"id":0}]})", VerifyPick{1, "2"}},
        {"no id: index + 1", R"({"pins":[{"status":"ai-fixed"}]})", VerifyPick{0, "1"}},
        {"fraction cut", R"({"pins":[{"id":4.9}]})", VerifyPick{0, "4"}},
        {"no pins key", R"({"title":"x"})", std::nullopt},
        {"empty pins", R"({"pins":[]})", std::nullopt},
        {"pins not a list", R"({"pins":{"id":1}})", std::nullopt},
        {"a pin that is not an object", R"({"pins":[{"id":1},2]})", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verifyPick(obj(c.note)), c.pick) << c.name;
}

TEST(PinVerifyRules, NamesStatusesAndPlaces)
{
    EXPECT_EQ(verificationImageName("tavu-20261216-101010", "3"), QStringLiteral("verify-tavu-20261216-101010-3.png"));
    EXPECT_EQ(verifyStatus(VerifyAnswer::Confirm), QStringLiteral("confirmed"));
    EXPECT_EQ(verifyStatus(VerifyAnswer::SendBack), QStringLiteral("open"));

    struct Shot {
        const char* note;
        std::optional<QString> name;
    };
    const Shot shots[] = {
        {R"({"screenshot":"tavu-1.png"})", QStringLiteral("tavu-1.png")},
        {R"({"screenshot":""})", std::nullopt},
        {R"({"screenshot":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"screenshot":"../../etc/passwd"})", std::nullopt},
        {R"({"screenshot":"/tmp/x.png"})", std::nullopt},
        {R"({"screenshot":".."})", std::nullopt},
    };
    for (const Shot& s : shots)
        EXPECT_EQ(noteScreenshotName(obj(s.note)), s.name) << s.note;

    EXPECT_EQ(pinPixel(obj(R"({"x_px":120,"y_px":"80"})")), QPoint(120, 80));
    EXPECT_EQ(pinPixel(obj(R"({})")), QPoint(0, 0));
    // Far-off places stay far off instead of wrapping into the image.
    EXPECT_GT(pinPixel(obj(R"({"x_px":4294967396,"y_px":-4294967396})")).x(), 100000);
    EXPECT_LT(pinPixel(obj(R"({"x_px":4294967396,"y_px":-4294967396})")).y(), -100000);
}

TEST(PinVerifyRules, TheAnswerSetsStatusAndVerificationAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString note = writeTestFile(dir.filePath("notes/n.json"),
                                       R"({"pins":[{"id":1,"note":"a"},{"id":2,"status":"ai-fixed","verification":"old.png"}],"title":"t"})");
    const PinStatusWrite w = rewritePinStatus(note, 1, "open", QJsonObject{{"verification", "verify-n-2.png"}});
    ASSERT_TRUE(w.pins);
    EXPECT_TRUE(w.written);
    const QJsonObject back = readJsonObjectFile(note).value();
    EXPECT_EQ(back, obj(R"({"pins":[{"id":1,"note":"a"},{"id":2,"status":"open","verification":"verify-n-2.png"}],"title":"t"})"));
    // Pretty-printed: a person reads these files.
    EXPECT_TRUE(readTestFile(note).contains("\n    \"pins\": [\n"));
}
