// The note editor's rules without a window: where it opens, how big a new text label is, what each commit
// writes, and where dictated text goes.
#include "canvas/CanvasModel.h"
#include "canvas/NoteEditorGeometry.h"
#include "FakeCanvasHost.h"
#include <gtest/gtest.h>

namespace {

// One placement case: canvas size and the point the editor opens at, both in points with y growing
// upward, and the editor's expected bottom-left origin.
struct PlacementCase {
    const char* name;
    QSizeF canvas;
    QPointF at;
    QPointF origin;
};

// Counts redraw requests so the dictation test can check that each successful append asks for
// exactly one.
class NoteModel : public CanvasModel {
public:
    int redraws = 0;
    void requestRedraw() override { ++redraws; }
};

// One of each kind, in pixels: pin 0, arrow 1, box 2, label 3.
class NoteCommitTest : public ::testing::Test {
protected:
    // Scale 2 on both axes and a 1000 x 800 point canvas. The four marks take ids 1 to 4, so
    // nextId starts at 5. The pin and box start with notes, and the label starts with text. Tests
    // that loop call this again to restore the marks; curColor, textAnchor and selectedIndex are
    // not reset here.
    void SetUp() override
    {
        host.sx = host.sy = 2;
        model.boundsSize = QSizeF(1000, 800);
        model.controller = &host;
        PinRecord pin(1, 100, 100, QString());
        pin.note = QStringLiteral("old note");
        model.items = {pin, ArrowRecord{2, 0, 0, 50, 50, QStringLiteral("red"), 4},
                       BoxRecord{3, 10, 10, 40, 40, QStringLiteral("red"), 4, QStringLiteral("rect"),
                                 QStringLiteral("box note")},
                       TextRecord{4, 200, 200, 96, 52, QStringLiteral("Label"), QStringLiteral("cyan")}};
        model.nextId = 5;
    }
    // std::get throws if the slot holds another kind, so these accessors rely on the order SetUp
    // builds.
    const PinRecord& pin() const { return std::get<PinRecord>(model.items[0]); }
    const BoxRecord& box() const { return std::get<BoxRecord>(model.items[2]); }
    const TextRecord& label() const { return std::get<TextRecord>(model.items[3]); }

    FakeCanvasHost host;
    NoteModel model;
};

} // namespace

TEST(NoteEditorPlacement, KeepsInsideTheEdgesAndClearOfTheBottom)
{
    // Together the expected values give x = at.x + 14, kept between 8 and width − 288, and y =
    // at.y − 34, kept between 96 and height − 42. For example, (1430, 20) gives 1444, which is
    // held to 1152, and −14, which is raised to 96. On the 200 x 100 canvas, x comes out at 8 and
    // y at 96.
    const PlacementCase cases[] = {
        {"right of the point, top level with it", {1440, 900}, {400, 500}, {414, 466}},
        {"bottom right corner", {1440, 900}, {1430, 20}, {1152, 96}},
        {"left edge", {1440, 900}, {-30, 500}, {8, 466}},
        {"top edge", {1440, 900}, {400, 899}, {414, 858}},
        {"bottom keeps 96 points free", {1440, 900}, {400, 100}, {414, 96}},
        {"canvas too small: the right and top limits win", {200, 100}, {150, 50}, {8, 96}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noteEditor::origin(c.canvas, c.at), c.origin) << c.name;
}

TEST(NoteEditorPlacement, NewLabelSizeFollowsItsCharacters)
{
    // Width is 9 points per character plus 16, held between 48 and 320, and height is 26 points;
    // both are multiplied by the scale. Here 2 characters give 34, raised to 48, times 2 gives 96.
    EXPECT_EQ(noteEditor::labelSizePx(2, 2, 2), QSize(96, 52));     // the 48-point floor
    EXPECT_EQ(noteEditor::labelSizePx(10, 2, 2), QSize(212, 52));   // 9 x 10 + 16 points
    EXPECT_EQ(noteEditor::labelSizePx(40, 2, 2), QSize(640, 52));   // the 320-point cap
    EXPECT_EQ(noteEditor::labelSizePx(3, 1.25, 1.5), QSize(60, 39));   // 60 and 39 after rounding
    EXPECT_EQ(noteEditor::labelSizePx(5, 1.5, 1.5), QSize(92, 39));    // 61 x 1.5 = 91.5 rounds away
}

TEST_F(NoteCommitTest, NewLabelGoesToTheTextAnchorWithTheCurrentColour)
{
    model.curColor = QStringLiteral("yellow");
    model.textAnchor = QPointF(10.3, 780.2);
    // The text is trimmed to "ok", so the label is 2 characters wide. The y axis flips: x = 10.3 ×
    // 2 = 20.6, which rounds to 21, and y = (800 − 780.2) × 2 = 39.6, which rounds to 40.
    model.applyNoteCommit(-1, QStringLiteral("  ok \n"));
    ASSERT_EQ(model.items.size(), 5);
    const auto& made = std::get<TextRecord>(model.items[4]);
    EXPECT_EQ(made.id, 5);
    EXPECT_EQ(QRect(made.x, made.y, made.w, made.h), QRect(21, 40, 96, 52));
    EXPECT_EQ(made.text, QStringLiteral("ok"));
    EXPECT_EQ(made.color, QStringLiteral("yellow"));
    EXPECT_EQ(model.nextId, 6);
    EXPECT_EQ(model.selectedIndex, 4);
}

TEST_F(NoteCommitTest, NewLabelCountsWhatTheUserSeesAsCharacters)
{
    // An anchor at the canvas top (y 800) puts the label at pixel row 0, so only the width matters
    // here.
    model.textAnchor = QPointF(0, 800);
    // six user-visible characters: a flag and a letter with a combining mark each count once
    model.applyNoteCommit(-1, QString::fromUtf8("\U0001F1FB\U0001F1F3 cafe\u0301"));
    // 6 characters × 9 + 16 = 70 points, which is 140 pixels at scale 2.
    EXPECT_EQ(std::get<TextRecord>(model.items.last()).w, 2 * (9 * 6 + 16));
}

TEST_F(NoteCommitTest, EachCommitWritesItsMarkAndNothingElse)
{
    struct Case {
        const char* name;
        int index;
        QString text;
        std::optional<QString> pinNote, boxNote;
        QString labelText;
        int items;
    };
    const std::optional<QString> none;
    // Pin and box notes are trimmed, and blank text resets them to no note. A blank commit leaves
    // a label's text as it was. The arrow takes no note, and index 4 is one past the last mark. No
    // case makes a new mark, so nextId stays 5.
    const Case cases[] = {
        {"pin note set, trimmed", 0, "  Button too small\n", QStringLiteral("Button too small"), "box note", "Label", 4},
        {"pin note cleared by blanks", 0, " \t\n", none, "box note", "Label", 4},
        {"box note set", 2, "Wrong colour", "old note", QStringLiteral("Wrong colour"), "Label", 4},
        {"box note cleared", 2, "", "old note", none, "Label", 4},
        {"label text replaced", 3, " New ", "old note", "box note", "New", 4},
        {"label text kept when empty", 3, "   ", "old note", "box note", "Label", 4},
        {"arrow left alone", 1, "Arrow note", "old note", "box note", "Label", 4},
        {"stale index writes nothing", 4, "Lost", "old note", "box note", "Label", 4},
        {"new label without an anchor makes nothing", -1, "Hello", "old note", "box note", "Label", 4},
    };
    for (const Case& c : cases) {
        // Restores the four marks before each case, since the fixture's own SetUp ran only once
        // for this test.
        SetUp();
        model.applyNoteCommit(c.index, c.text);
        EXPECT_EQ(pin().note, c.pinNote) << c.name;
        EXPECT_EQ(box().note, c.boxNote) << c.name;
        EXPECT_EQ(label().text, c.labelText) << c.name;
        EXPECT_EQ(model.items.size(), c.items) << c.name;
        EXPECT_EQ(model.nextId, 5) << c.name;
    }
    // Even with an anchor set, text that trims to nothing makes no label.
    model.textAnchor = QPointF(1, 1);
    model.applyNoteCommit(-1, QStringLiteral(" \n "));
    EXPECT_EQ(model.items.size(), 4) << "an empty new label is not made";
}

TEST_F(NoteCommitTest, DictationTargetIsTheSelectedPinOrElseTheNewest)
{
    PinRecord newer(5, 300, 300, QString());
    // The new pin sits at index 4. It is the last pin in the list and so counts as the newest.
    model.items.append(newer);   // pins 1 and 5
    struct Case {
        const char* name;
        std::optional<int> selected;
        std::optional<int> target;
    };
    // A selection counts only when it is a pin. Selecting any other kind of mark, or an index past
    // the end, gives no target rather than the newest pin.
    const Case cases[] = {
        {"nothing selected: newest pin", std::nullopt, 5},
        {"older pin selected", 0, 1},
        {"box selected: no fall-back to a pin", 2, std::nullopt},
        {"arrow selected", 1, std::nullopt},
        {"label selected", 3, std::nullopt},
        {"selection outside the marks", 9, std::nullopt},
    };
    for (const Case& c : cases) {
        model.selectedIndex = c.selected;
        EXPECT_EQ(model.voiceTargetId(), c.target) << c.name;
    }
    // Index 4 is removed first, because removing index 0 first would shift the newer pin down to
    // index 3. Only the arrow, box and label remain.
    model.items.removeAt(4);
    model.items.removeAt(0);
    model.selectedIndex.reset();
    EXPECT_EQ(model.voiceTargetId(), std::nullopt) << "no pin at all";
}

TEST_F(NoteCommitTest, DictationJoinsTheNoteWithOneBlankAndNeedsItsPin)
{
    // Appending to an existing note inserts one space between the old note and the new words.
    EXPECT_TRUE(model.appendVoice(1, QStringLiteral("make it blue")));
    EXPECT_EQ(pin().note, QStringLiteral("old note make it blue"));
    EXPECT_EQ(model.redraws, 1);

    // A note that is absent and a note that is empty both take the dictated text with no leading
    // space.
    std::get<PinRecord>(model.items[0]).note.reset();
    EXPECT_TRUE(model.appendVoice(1, QStringLiteral("first words")));
    EXPECT_EQ(pin().note, QStringLiteral("first words"));
    std::get<PinRecord>(model.items[0]).note = QString();
    EXPECT_TRUE(model.appendVoice(1, QStringLiteral("again")));
    EXPECT_EQ(pin().note, QStringLiteral("again")) << "an empty note takes the text alone";

    // Each of these calls returns false and leaves every note as it was, which the last two checks
    // confirm.
    EXPECT_FALSE(model.appendVoice(1, QString())) << "an empty transcription appends nothing";
    EXPECT_FALSE(model.appendVoice(3, QStringLiteral("to a box"))) << "id 3 is a box, not a pin";
    EXPECT_FALSE(model.appendVoice(42, QStringLiteral("gone")));
    EXPECT_EQ(pin().note, QStringLiteral("again"));
    EXPECT_EQ(box().note, QStringLiteral("box note"));
}
