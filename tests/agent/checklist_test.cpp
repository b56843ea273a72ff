/*
 * Checks that checklistText turns each note into the fixed heading plus one Markdown task line per
 * pin, then per annotation. A confirmed status ticks the box, and the type defaults to bug. A note
 * that is missing or not text falls back to ocr_nearby, then to "pin", and newlines become spaces.
 * A source with a non-empty file adds file:line, where line is at least 1.
 */
#include "agent/Checklist.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QJsonObject note(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

TEST(Checklist, LinesFromPinsAndAnnotations)
{
    const QString head = QStringLiteral("# Quillfen checklist\n\n");
    struct Case {
        const char* json;
        QString lines;
    } cases[] = {
        {R"({})", QString()},
        {R"({"pins":"not a list","annotations":[3]})", QString()},
        {R"({"pins":[{"pin_type":"bug","status":"confirmed","note":"Fix padding"},
                     {"pin_type":"bug","status":"open","ocr_nearby":"Save"}]})",
         QStringLiteral("- [x] bug: Fix padding\n- [ ] bug: Save\n")},
        {R"({"pins":[{"note":"two\nlines"}]})", QStringLiteral("- [ ] bug: two lines\n")},
        {R"({"pins":[{}, {"note":""}, {"note":5,"ocr_nearby":"near"}]})",
         QStringLiteral("- [ ] bug: pin\n- [ ] bug: \n- [ ] bug: near\n")},
        {R"({"pins":[{"note":"a","source":{"file":"app/View","line":0}},
                     {"note":"b","source":{"file":"","line":4}},
                     {"note":"c","source":{"file":"x.c","line":"12"}},
                     {"note":"d","status":"ai-fixed","source":"x.c"}]})",
         QStringLiteral("- [ ] bug: a (app/View:1)\n- [ ] bug: b\n- [ ] bug: c (x.c:12)\n- [ ] bug: d\n")},
        {R"({"annotations":[{"pinType":"idea","comment":"c1","status":"confirmed"},{}],"pins":[{"pin_type":"ux"}]})",
         QStringLiteral("- [ ] ux: pin\n- [x] idea: c1\n- [ ] bug: pin\n")},
    };
    // Annotations use pinType and comment in place of pin_type and note, and they follow all the
    // pins.
    for (const Case& c : cases)
        EXPECT_EQ(checklistText(note(c.json)), head + c.lines) << c.json;
}
