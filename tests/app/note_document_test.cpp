/*
 * Checks how a session's records and context become the saved note JSON. buildNoteDocument takes
 * one mixed list of pin, arrow, box and label records plus a NoteContext, and the tests compare
 * its output after prettyJson has written it and it has been parsed again. The helpers behind it
 * are also tested on their own: rounding of durations, anchor offsets and window-relative
 * positions, and the fallback to recognised text for pins still showing the placeholder. UTC
 * timestamps and free file names that never reuse an existing file are covered too.
 */
#include "app/NoteDocument.h"
#include "core/JsonFile.h"
#include "support/TestEnv.h"
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Fixed UTC session start. Each test derives later times from it by adding milliseconds, so the
// expected texts do not depend on the local time zone.
const QDateTime kStart(QDate(2026, 12, 15), QTime(4, 10, 13, 0), QTimeZone::utc());

// Context shared by most tests. The image is twice the point size on both axes, matching scale and
// scaleY of 2. The context's now is 12250 ms after the start, which the whole-document test
// expects as a duration of 12.3.
NoteContext baseContext()
{
    NoteContext c;
    c.sessionStart = kStart;
    c.now = kStart.addMSecs(12250);
    c.screenW = 1512;
    c.screenH = 982;
    c.imgW = 3024;
    c.imgH = 1964;
    c.scale = 2.0;
    c.scaleY = 2.0;
    c.project = "inbox";
    c.handoffRules = "rules";
    c.machine = "Anna's Laptop";
    c.user = "anna";
    return c;
}

// The document as a reader sees it: written and parsed again.
QJsonObject roundTrip(const QJsonObject& doc)
{
    return QJsonDocument::fromJson(prettyJson(doc)).object();
}

// Builds a document holding just this pin and returns that pin's object, so a test can look at
// per-pin keys alone.
QJsonObject onlyPin(const PinRecord& pin, const NoteContext& ctx)
{
    const QJsonObject doc = roundTrip(buildNoteDocument({pin}, ctx));
    return doc["pins"].toArray().at(0).toObject();
}

} // namespace

TEST(NoteDocument, WholeDocumentWithEveryKindOfMark)
{
    NoteContext ctx = baseContext();
    ctx.appInfo.pid = 4242;
    ctx.appInfo.bundleId = "org.example.editor";
    ctx.appInfo.name = "Editor";
    ctx.windowInfo.title = "main.cpp";
    // With scale 2, the pin at (300, 400) maps to ((300/2 − 100)/400, (400/2 − 50)/300) = (0.125,
    // 0.5). These are the window_nx and window_ny expected below.
    ctx.windowInfo.framePx = QList<int>{100, 50, 400, 300};
    // Only the file name of this path reaches the screenshot key; the folder part is dropped.
    ctx.shotURL = "/tmp/out/shots/tavu-20261215-041025.png";
    ctx.hasShot = true;
    ctx.redacted = true;

    PinRecord pin(1, 300, 400, "Save | Cancel");
    pin.note = "wrong colour";
    pin.windowOwner = "Editor";
    pin.windowTitle = "main.cpp";
    pin.pinType = "change";
    pin.anchorKind = "ax";
    // Anchor offsets keep one decimal, rounded half away from zero: 12.25 becomes 12.3 and −3.05
    // becomes −3.1.
    pin.anchorDX = 12.25;
    pin.anchorDY = -3.05;
    pin.anchorKey = "ax:button:Save";
    pin.pageInfo = QJsonObject{{"url", "http://127.0.0.1:5173/"}, {"title", QJsonValue::Null}};
    ArrowRecord arrow{2, 10, 20, 30, 40, "yellow", 4};
    BoxRecord box{3, 5, 6, 70, 80, "cyan", 2, "ellipse", QString("look")};
    TextRecord label{4, 11, 12, 13, 14, "hello", "red"};

    // All four kinds go in as one list. The builder sorts them into the pins, arrows, boxes and
    // labels arrays and writes a count for each.
    const QJsonObject doc = roundTrip(buildNoteDocument({pin, arrow, box, label}, ctx));
    // The ts key is the start plus 12.25 s in UTC with milliseconds. Context fields never set,
    // such as the app path and the page title, are written as null rather than left out.
    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "schema": "quillfen-desktop-v1", "tool": "quillfen", "schema_compat": "tavu-desktop-v1",
        "ts": "2026-12-15T04:10:25.250Z", "duration_s": 12.3, "machine": "Anna's Laptop", "user": "anna",
        "app": {"pid": 4242, "bundle_id": "org.example.editor", "name": "Editor", "path": null},
        "screen": {"width_px": 3024, "height_px": 1964, "point_w": 1512, "point_h": 982,
                   "scale": 2, "scale_x": 2, "scale_y": 2},
        "window": {"title": "main.cpp", "frame_px": [100, 50, 400, 300]},
        "pins": [{"id": 1, "x_px": 300, "y_px": 400, "ocr_nearby": "Save | Cancel", "pin_type": "change",
                  "status": "open", "note": "wrong colour", "window": {"owner": "Editor", "title": "main.cpp"},
                  "window_nx": 0.125, "window_ny": 0.5,
                  "page": {"url": "http://127.0.0.1:5173/", "title": null},
                  "anchor": {"kind": "ax", "dx": 12.3, "dy": -3.1, "key": "ax:button:Save"}}],
        "arrows": [{"id": 2, "from_px": [10, 20], "to_px": [30, 40], "color": "yellow", "width": 4}],
        "boxes": [{"id": 3, "rect_px": [5, 6, 70, 80], "color": "cyan", "width": 2, "shape": "ellipse",
                   "note": "look"}],
        "labels": [{"id": 4, "x_px": 11, "y_px": 12, "w_px": 13, "h_px": 14, "text": "hello", "color": "red"}],
        "pin_count": 1, "arrow_count": 1, "box_count": 1, "label_count": 1,
        "screenshot": "tavu-20261215-041025.png", "screen_capture_ok": true, "live": true,
        "project": "inbox", "redacted": true, "handoff_rules": "rules"
    })").object();
    // On a mismatch the whole actual document is printed.
    EXPECT_EQ(doc, expected) << prettyJson(doc).constData();
}

TEST(NoteDocument, EmptySessionHasEmptyListsZeroCountsAndNulls)
{
    // An empty record list still yields all four arrays and zero counts. With hasShot false,
    // screenshot is null and screen_capture_ok is false.
    const QJsonObject doc = roundTrip(buildNoteDocument({}, baseContext()));
    for (const char* list : {"pins", "arrows", "boxes", "labels"}) {
        ASSERT_TRUE(doc[list].isArray()) << list;
        EXPECT_TRUE(doc[list].toArray().isEmpty()) << list;
    }
    for (const char* count : {"pin_count", "arrow_count", "box_count", "label_count"})
        EXPECT_EQ(doc[count], QJsonValue(0)) << count;
    EXPECT_TRUE(doc["screenshot"].isNull());
    EXPECT_EQ(doc["screen_capture_ok"], QJsonValue(false));
    // Unset app and window fields appear as null, except pid, whose default shows as 0.
    EXPECT_EQ(doc["app"].toObject(), QJsonDocument::fromJson(
        R"({"pid": 0, "bundle_id": null, "name": null, "path": null})").object());
    EXPECT_EQ(doc["window"].toObject(), QJsonDocument::fromJson(R"({"title": null, "frame_px": null})").object());
}

TEST(NoteDocument, OptionalPinAndBoxKeysAreAbsentUnlessSet)
{
    const NoteContext ctx = baseContext();   // no session window frame
    // A pin with only a position and text. The optional keys must be left out rather than written
    // as null, and the anchor falls back to kind viewport with zero offsets.
    PinRecord bare(1, 10, 20, "near");
    const QJsonObject p = onlyPin(bare, ctx);
    for (const char* key : {"note", "window", "window_nx", "window_ny", "page"})
        EXPECT_FALSE(p.contains(key)) << key;
    EXPECT_EQ(p["anchor"].toObject(), QJsonDocument::fromJson(R"({"kind": "viewport", "dx": 0, "dy": 0})").object());

    // An empty note still counts as set, so it is written as an empty string. Whether the key
    // appears depends on the note being set, not on it being non-empty.
    PinRecord emptyNote = bare;
    emptyNote.note = QString("");
    emptyNote.windowOwner = "Terminal";   // no title: written as the empty text
    // anchorNote is written inside the anchor as scroll_tracking; without an anchorKey the key
    // entry stays out.
    emptyNote.anchorNote = "normalized-unmapped";
    const QJsonObject q = onlyPin(emptyNote, ctx);
    EXPECT_EQ(q["note"], QJsonValue(""));
    EXPECT_EQ(q["window"].toObject(), (QJsonObject{{"owner", "Terminal"}, {"title", ""}}));
    EXPECT_EQ(q["anchor"].toObject()["scroll_tracking"], QJsonValue("normalized-unmapped"));
    EXPECT_FALSE(q["anchor"].toObject().contains("key"));

    // A box whose note is left empty by {} gets no note key at all.
    const QJsonObject doc = roundTrip(buildNoteDocument({BoxRecord{1, 0, 0, 5, 5, "red", 4, "rect", {}}}, ctx));
    EXPECT_FALSE(doc["boxes"].toArray().at(0).toObject().contains("note"));
}

TEST(NoteDocument, RoundingsGoHalfAwayFromZero)
{
    // durationSeconds keeps one decimal: 50 ms is 0.05 s and rounds up to 0.1, while 49 ms rounds
    // down to 0.0.
    struct Case { qint64 ms; double seconds; };
    for (const Case& c : {Case{12250, 12.3}, Case{50, 0.1}, Case{49, 0.0}, Case{1000, 1.0}, Case{0, 0.0}})
        EXPECT_DOUBLE_EQ(durationSeconds(kStart, kStart.addMSecs(c.ms)), c.seconds) << c.ms;

    struct AnchorCase { double in; double out; };
    // Each value goes in as dx and its negation as dy, so both signs are checked at once. For
    // example, 0.25 and −0.25 round to 0.3 and −0.3.
    for (const AnchorCase& c : {AnchorCase{0.25, 0.3}, AnchorCase{-0.25, -0.3}, AnchorCase{-0.05, -0.1},
                                AnchorCase{1.04, 1.0}, AnchorCase{7.0, 7.0}}) {
        PinRecord pin(1, 0, 0, "");
        pin.anchorDX = c.in;
        pin.anchorDY = -c.in;
        const QJsonObject a = onlyPin(pin, baseContext())["anchor"].toObject();
        EXPECT_DOUBLE_EQ(a["dx"].toDouble(), c.out) << c.in;
        EXPECT_DOUBLE_EQ(a["dy"].toDouble(), -c.out) << c.in;
    }

    // Three decimals: (x - 0) / 2000 at scale 1 with halves at the fourth decimal.
    struct PosCase { int x; double nx; };
    // 1/2000 is 0.0005, written as 0.001. 2001 gives 1.0005, written as 1.001, so values past the
    // right edge are not clamped.
    for (const PosCase& c : {PosCase{1, 0.001}, PosCase{-1, -0.001}, PosCase{3, 0.002}, PosCase{2001, 1.001}}) {
        auto pos = normalisedWindowPosition(c.x, 0, QList<int>{0, 0, 2000, 100}, {}, 1.0, 1.0);
        ASSERT_TRUE(pos);
        EXPECT_DOUBLE_EQ(pos->first, c.nx) << c.x;
    }
}

TEST(NoteDocument, NormalisedWindowPosition)
{
    // Frames are x, y, width and height. The pin's pixel coordinates are divided by scale (or
    // scaleY), then measured from the frame origin in units of the frame size.
    const QList<int> pinFrame{100, 0, 400, 200};
    const QList<int> sessionFrame{0, 100, 1000, 400};
    struct Case {
        const char* what;
        int x, y;
        std::optional<QList<int>> pin, session;
        double scale, scaleY;
        std::optional<std::pair<double, double>> out;
    };
    // Worked case: pin frame at scale 2 with point (300, 200) gives ((150 − 100)/400, 100/200) =
    // (0.125, 0.5). The pin frame is preferred over the session frame. A three-value or all-zero
    // frame gives no position. A scaleY of 0 uses scale, and points outside the frame give values
    // beyond 0..1.
    const Case cases[] = {
        {"pin frame at scale 2", 300, 200, pinFrame, sessionFrame, 2, 2, std::make_pair(0.125, 0.5)},
        {"session frame when the pin has none", 500, 400, std::nullopt, sessionFrame, 1, 1,
         std::make_pair(0.5, 0.75)},
        {"scaleY 0 falls back to scale", 300, 200, pinFrame, std::nullopt, 2, 0, std::make_pair(0.125, 0.5)},
        {"separate vertical scale", 300, 300, pinFrame, std::nullopt, 2, 3, std::make_pair(0.125, 0.5)},
        {"outside the window", 100, 500, pinFrame, std::nullopt, 1, 1, std::make_pair(0.0, 2.5)},
        {"no frame at all", 300, 200, std::nullopt, std::nullopt, 2, 2, std::nullopt},
        {"malformed frame", 300, 200, QList<int>{1, 2, 3}, std::nullopt, 2, 2, std::nullopt},
        {"empty frame", 300, 200, QList<int>{0, 0, 0, 0}, std::nullopt, 1, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalisedWindowPosition(c.x, c.y, c.pin, c.session, c.scale, c.scaleY), c.out) << c.what;

    // In the document: a pin over no listed window takes the session window, without a "window" object.
    NoteContext ctx = baseContext();
    ctx.windowInfo.framePx = sessionFrame;
    ctx.scale = ctx.scaleY = 1;
    // Session frame at scale 1: (500/1000, (400 − 100)/400) = (0.5, 0.75).
    const QJsonObject p = onlyPin(PinRecord(1, 500, 400, "x"), ctx);
    EXPECT_DOUBLE_EQ(p["window_nx"].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(p["window_ny"].toDouble(), 0.75);
    EXPECT_FALSE(p.contains("window"));
}

TEST(NoteDocument, PinsStillWithoutTextTakeTheRecognisedText)
{
    // ocrNear stands in for recognition and records each point it was asked about. This shows a
    // lookup happens only at the pin's position, and only when the text gets replaced.
    NoteContext ctx = baseContext();
    QList<QPoint> asked;
    ctx.ocrNear = [&asked](int x, int y) {
        asked << QPoint(x, y);
        return QStringLiteral("File | Edit");
    };
    struct Case { QString held; QString written; };
    // The placeholder and the empty text are replaced by recognised text. Real text, and a
    // look-alike written with three plain dots, are kept unchanged.
    const Case cases[] = {{ocrPlaceholder(), "File | Edit"}, {"", "File | Edit"}, {"Save", "Save"},
                          {"OCR...", "OCR..."}};
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(onlyPin(PinRecord(1, 30, 40, c.held), ctx)["ocr_nearby"].toString(), c.written) << c.held.toStdString();
        if (c.written != c.held) {
            EXPECT_EQ(asked, QList<QPoint>{QPoint(30, 40)});
        }
    }
    // The placeholder is pinned to one exact text, which the session tests write out literally.
    EXPECT_EQ(ocrPlaceholder(), QString::fromUtf8("OCR\xE2\x80\xA6"));
}

TEST(NoteDocument, TimestampIsUtcWithMillisecondsAndZ)
{
    // A time seven hours ahead of UTC. isoUtcText converts it to UTC, keeps three millisecond
    // digits even with leading zeros, and ends with Z.
    const QDateTime local(QDate(2026, 12, 15), QTime(11, 10, 25, 7), QTimeZone(7 * 3600));
    EXPECT_EQ(isoUtcText(local), "2026-12-15T04:10:25.007Z");
}

TEST(NoteDocument, FreeFileNameNeverReplacesAnEarlierFile)
{
    const QString dir = QDir(testRoot()).filePath("free-names");
    QDir().mkpath(dir);
    // A free name is the base plus extension. Once that name exists, a counter starting at 2 is
    // appended before the extension.
    EXPECT_EQ(freeFileName(dir, "tavu-20261215-041025", ".json"), "tavu-20261215-041025.json");
    writeTestFile(dir + "/tavu-20261215-041025.json", "{}");
    EXPECT_EQ(freeFileName(dir, "tavu-20261215-041025", ".json"), "tavu-20261215-041025-2.json");
    writeTestFile(dir + "/tavu-20261215-041025-2.json", "{}");
    EXPECT_EQ(freeFileName(dir, "tavu-20261215-041025", ".json"), "tavu-20261215-041025-3.json");
    // A dangling link counts as taken: writing through it would land elsewhere.
    QFile::link(dir + "/nowhere", dir + "/tavu-x.json");
    EXPECT_EQ(freeFileName(dir, "tavu-x", ".json"), "tavu-x-2.json");
}
