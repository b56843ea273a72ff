// The floating note editor on an offscreen canvas: where it opens and how it looks, each way it commits, focus
// loss only once it has settled, and Escape kept from the canvas.
#include "canvas/AnnotationView.h"
#include "core/Localization.h"
#include "fakes/FakePlatform.h"
#include "FakeCanvasHost.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Spins the event loop in 5 ms steps until the condition holds or the deadline passes. It then
// checks the condition once more, so a condition that turns true right at the deadline still
// counts.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition() && !deadline.hasExpired())
        QTest::qWait(5);
    return condition();
}

// A 1000 x 800 canvas at scale 2, active, with a fake controller.
class NoteEditorGuiTest : public ::testing::Test {
protected:
    // The window must be shown and active so that the focus checks in the tests mean anything. A
    // failed ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        host.sx = host.sy = 2;
        view.controller = &host;
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // The event is sent synchronously to the view or to the given widget, so its effects can be
    // checked as soon as the call returns. The global position is mapped from the target's own
    // coordinates.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons, QWidget* to = nullptr)
    {
        QWidget* target = to ? to : &view;
        QMouseEvent e(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    void click(QPoint at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // Waits for the open editor to settle (0.06 s after opening).
    bool settled() { return waitFor([this] { return view.noteField && view.noteEditLive; }); }
    // QPointer::data() is null once the field has been deleted.
    void type(const QString& text) { QTest::keyClicks(view.noteField.data(), text); }
    void press(Qt::Key key)
    {
        // A failing ASSERT here only leaves this helper; the calling test keeps running.
        ASSERT_TRUE(view.noteField);
        QTest::keyClick(view.noteField.data(), key);
    }
    const PinRecord& pin(int i) const { return std::get<PinRecord>(view.items[i]); }

    FakePlatform platform;
    FakeCanvasHost host;
    // Declared last, the view is destroyed first, so the host it points to through controller
    // outlives it.
    AnnotationView view{QRectF(0, 0, 1000, 800)};
};

} // namespace

TEST_F(NoteEditorGuiTest, OpensBesideANewPinFocusedAndSettlesShortlyAfter)
{
    // View coordinates grow downward. At scale 2 this click is pixel (400, 200) and canvas point
    // (200, 700).
    click(QPoint(200, 100));
    ASSERT_TRUE(view.noteField);
    ASSERT_TRUE(view.noteBox);
    // In view coordinates the box's top sits level with the click. The field is inset 9 and 6
    // inside the 280 x 34 box.
    EXPECT_EQ(view.noteBox->geometry(), QRect(214, 100, 280, 34));   // 14 right of the pin, top level with it
    EXPECT_EQ(view.noteField->geometry(), QRect(9, 6, 262, 22));
    // The tag is the index of the mark being edited, here the new pin at index 0.
    EXPECT_EQ(view.noteField->tag(), 0);
    EXPECT_EQ(view.noteField->placeholderText(), quillfenText(QStringLiteral("note")));
    EXPECT_FALSE(view.noteField->hasFrame());
    EXPECT_EQ(view.noteField->palette().color(QPalette::Text), QColor(Qt::white));
    // The editor is not live right after opening; it turns live only when the settle step runs.
    EXPECT_FALSE(view.noteEditLive);
    EXPECT_TRUE(view.noteField->hasFocus());
    EXPECT_TRUE(settled());
    EXPECT_TRUE(view.noteField->hasFocus());
}

TEST_F(NoteEditorGuiTest, EditorNearTheBottomRightStaysInside)
{
    // The canvas point is (990, 10). x is held to 1000 − 288 = 712, and the bottom floor of 96
    // puts the box's top at 800 − 96 − 34 = 670.
    click(QPoint(990, 790));
    ASSERT_TRUE(view.noteBox);
    // view point (990, 10): x = 1000 - 288, bottom edge 96 points above the canvas's bottom
    EXPECT_EQ(view.noteBox->geometry(), QRect(712, 800 - 96 - 34, 280, 34));
}

TEST_F(NoteEditorGuiTest, EveryCommitPathWritesTheTypedNote)
{
    struct Case {
        const char* name;
        std::function<void()> commit;
        std::optional<QString> note;
    };
    // The typed "  Too small " is stored trimmed. Only Escape leaves the pin without a note.
    const Case cases[] = {
        {"Return", [this] { press(Qt::Key_Return); }, QStringLiteral("Too small")},
        {"focus loss once settled", [this] { view.setFocus(); }, QStringLiteral("Too small")},
        {"Escape keeps no note", [this] { press(Qt::Key_Escape); }, std::nullopt},
        {"mouse down in select mode",
         [this] {
             view.drawMode = 0;
             click(QPoint(700, 500));
         },
         QStringLiteral("Too small")},
        {"another editor opens",
         [this] {
             // In text mode, this click commits the pin's note and opens a label editor. A field
             // therefore still exists afterwards, which is why the check below skips this case.
             view.drawMode = 5;
             click(QPoint(600, 300));
         },
         QStringLiteral("Too small")},
        {"the session finishes", [this] { view.endNoteEditing(); }, QStringLiteral("Too small")},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty canvas in pin mode, with a new pin at index 0.
        view.items.clear();
        view.drawMode = 1;
        click(QPoint(200, 100));
        ASSERT_TRUE(settled()) << c.name;
        type(QStringLiteral("  Too small "));
        c.commit();
        ASSERT_FALSE(view.items.isEmpty()) << c.name;
        EXPECT_EQ(pin(0).note, c.note) << c.name;
        if (view.drawMode != 5) {
            EXPECT_FALSE(view.noteField) << c.name;
        }
        // Closes the label editor that the text-mode case leaves open, so the next case starts
        // with no editor.
        view.endNoteEditing();
    }
    // host.finishes records each time the canvas's own Escape ends the session.
    EXPECT_TRUE(host.finishes.isEmpty()) << "Escape in the field never reaches the canvas";
}

TEST_F(NoteEditorGuiTest, UndoClearAndDeleteCommitBeforeTheyRemove)
{
    // Label 1 covers pixels 100 to 300 across and 100 to 152 down. Label 2 lies far from the
    // click.
    view.items = {TextRecord{1, 100, 100, 200, 52, QStringLiteral("Old"), QStringLiteral("red")},
                  TextRecord{2, 1000, 1000, 200, 52, QStringLiteral("Newest"), QStringLiteral("red")}};
    view.nextId = 3;
    view.drawMode = 0;
    // View point (100, 70) doubled is pixel (200, 140), which falls inside label 1.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 70));   // label 1, pixels (200, 140)
    ASSERT_TRUE(view.noteField);
    EXPECT_EQ(view.noteField->text(), QStringLiteral("Old"));
    // The caret starts after the last of the 3 characters, so typing appends.
    EXPECT_EQ(view.noteField->cursorPosition(), 3);
    EXPECT_EQ(view.noteField->tag(), 0);
    type(QStringLiteral(" title"));
    // Undo first commits " title" to label 1 and then removes the newest mark, label 2.
    view.undo();
    EXPECT_FALSE(view.noteField);
    ASSERT_EQ(view.items.size(), 1);
    EXPECT_EQ(std::get<TextRecord>(view.items[0]).text, QStringLiteral("Old title"));
    EXPECT_EQ(std::get<TextRecord>(view.items[0]).w, 200) << "an edit keeps the label's size";

    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(100, 70));
    ASSERT_TRUE(view.noteField);
    // The double-click left label 1 as the selection, so the delete empties the list once the
    // editor has closed.
    view.deleteSelection();
    EXPECT_FALSE(view.noteField);
    EXPECT_TRUE(view.items.isEmpty());

    view.drawMode = 1;
    click(QPoint(200, 100));
    ASSERT_TRUE(view.noteField);
    view.clearAll();
    EXPECT_FALSE(view.noteField);
    EXPECT_TRUE(view.items.isEmpty());
}

TEST_F(NoteEditorGuiTest, FocusLossWhileSettlingCommitsNothingAndFocusComesBack)
{
    click(QPoint(200, 100));
    ASSERT_TRUE(view.noteField);
    type(QStringLiteral("Half"));
    // This focus change comes before the settle step, so it is ignored.
    view.setFocus();   // before the settle step
    EXPECT_TRUE(view.noteField) << "losing focus while settling commits nothing";
    EXPECT_EQ(pin(0).note, std::nullopt);
    ASSERT_TRUE(settled());
    // The settle step takes the focus back, so the text typed next goes into the same field.
    EXPECT_TRUE(view.noteField->hasFocus()) << "the settle step gives the field its focus back";
    type(QStringLiteral(" done"));
    view.setFocus();
    EXPECT_FALSE(view.noteField);
    EXPECT_EQ(pin(0).note, QStringLiteral("Half done"));
    EXPECT_TRUE(view.hasFocus()) << "the canvas takes the keys after a commit";
}

TEST_F(NoteEditorGuiTest, AnEndedFieldNeverCommitsTheNextEditor)
{
    click(QPoint(200, 100));
    ASSERT_TRUE(settled());
    // Once Return has ended the first field, its later signals must be ignored.
    const QPointer<NoteField> first = view.noteField;
    type(QStringLiteral("one"));
    press(Qt::Key_Return);
    // This click makes pin 1 and opens the second editor, while the first field still exists
    // because its deletion waits for the event loop.
    click(QPoint(200, 400));        // no turn of the event loop: the first field is only deleted later
    view.noteEditLive = true;       // as if the second editor had settled
    type(QStringLiteral("two"));
    ASSERT_TRUE(first);
    // Had these stale signals been honoured, they would close the second editor or write "two"
    // into pin 1.
    Q_EMIT first->focusLost();     // the end-of-editing notice of the field Return already committed
    Q_EMIT first->returnPressed();
    EXPECT_TRUE(view.noteField) << "the second editor is still open";
    EXPECT_EQ(pin(0).note, QStringLiteral("one"));
    EXPECT_EQ(pin(1).note, std::nullopt);
}

TEST_F(NoteEditorGuiTest, EscapeInTheFieldIsConsumedAndOnTheCanvasFinishes)
{
    click(QPoint(200, 100));
    ASSERT_TRUE(settled());
    // An Escape in the field closes the editor without reaching the host. An Escape sent to the
    // canvas itself reaches the host exactly once.
    press(Qt::Key_Escape);
    EXPECT_FALSE(view.noteField);
    EXPECT_TRUE(host.finishes.isEmpty());
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(host.finishes.size(), 1);
}

TEST_F(NoteEditorGuiTest, TextModeMakesASizedLabelOnlyFromText)
{
    view.drawMode = 5;
    view.curColor = QStringLiteral("cyan");
    click(QPoint(300, 200));
    ASSERT_TRUE(view.noteField);
    // Tag −1 marks a label that does not exist yet.
    EXPECT_EQ(view.noteField->tag(), -1);
    EXPECT_EQ(view.noteField->placeholderText(), quillfenText(QStringLiteral("text.placeholder")));
    press(Qt::Key_Escape);
    EXPECT_TRUE(view.items.isEmpty()) << "Escape makes no label";
    // Escape also drops the anchor, so no later commit can place a label there.
    EXPECT_EQ(view.textAnchor, std::nullopt);

    click(QPoint(300, 200));
    type(QStringLiteral("Hi"));
    press(Qt::Key_Return);
    ASSERT_EQ(view.items.size(), 1);
    const auto& label = std::get<TextRecord>(view.items[0]);
    // The click is pixel (600, 400). "Hi" is 2 characters, which gives the 48-point floor: 96 x 52
    // at scale 2.
    EXPECT_EQ(QRect(label.x, label.y, label.w, label.h), QRect(600, 400, 96, 52));
    EXPECT_EQ(label.text, QStringLiteral("Hi"));
    EXPECT_EQ(label.color, QStringLiteral("cyan"));
    EXPECT_EQ(view.selectedIndex, 0);
    // The label takes id 1, and the next id moves on to 2.
    EXPECT_EQ(view.nextId, 2);
}

TEST_F(NoteEditorGuiTest, NewBoxOpensItsEditorAtTheDragEnd)
{
    view.drawMode = 2;
    drag(QPoint(100, 100), QPoint(300, 250));
    ASSERT_TRUE(view.noteBox);
    // The editor opens 14 to the right of where the drag ended.
    EXPECT_EQ(view.noteBox->geometry().topLeft(), QPoint(314, 250));
    type(QStringLiteral("Wrong padding"));
    press(Qt::Key_Return);
    EXPECT_EQ(std::get<BoxRecord>(view.items[0]).note, QStringLiteral("Wrong padding"));

    drag(QPoint(100, 400), QPoint(300, 450));
    press(Qt::Key_Escape);
    // Escape on a new box keeps the box but gives it no note.
    EXPECT_EQ(std::get<BoxRecord>(view.items[1]).note, std::nullopt);
}
