// The floating note editor: opening next to the mark, focus and settling, and every way it commits.
#include "canvas/AnnotationView.h"
#include "canvas/NoteBox.h"
#include "canvas/NoteEditorGeometry.h"
#include "core/Localization.h"
#include <QFontDatabase>
#include <QPalette>
#include <QTimer>

namespace {
// The editor goes live this long after opening; until then losing focus commits nothing.
constexpr int kSettleMs = 60;
// The text field's place inside the note box, in the box's widget coordinates: 9 in from the left,
// 6 down, 262 wide and 22 high.
const QRect kFieldFrame(9, 6, 262, 22);

QFont noteFont(const QWidget* widget)
{
    // 13 view points whatever the screen's dots per inch
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A Qt point is 1/72 inch, so view points are scaled by 72 over the logical dpi: at 96 dpi, 13
    // × 72 / 96 gives 9.75; std::max keeps a zero dpi from dividing by zero.
    f.setPointSizeF(13.0 * 72.0 / std::max(1, widget->logicalDpiY()));
    f.setWeight(QFont::Normal);
    return f;
}

void styleField(NoteField* field)
{
    field->setFrame(false);
    field->setFont(noteFont(field));
    QPalette pal = field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgbF(0.64f, 0.64f, 0.64f, 1.0f));
    pal.setColor(QPalette::Highlight, QColor::fromRgbF(0.23f, 0.51f, 0.96f, 0.6f));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    field->setPalette(pal);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A negative tag, which is the index handed to beginNoteEditing, shows the text placeholder;
    // any other tag shows the note placeholder.
    field->setPlaceholderText(quillfenText(field->tag() < 0 ? QStringLiteral("text.placeholder")
                                                            : QStringLiteral("note")));
}
} // namespace

void AnnotationView::beginNoteEditing(int index, QPointF at)
{
    // Any editor still open is committed with its current text first, so at most one editor
    // exists; until settleNoteField runs, losing focus commits nothing.
    endNoteEditing();
    noteEditLive = false;

    const QPointF origin = noteEditor::origin(boundsSize, at);
    // View points grow upward, so the box's top edge is its origin plus its height; that corner,
    // mapped to widget coordinates, becomes the Qt top-left.
    const QPointF topLeft = toWidget(QPointF(origin.x(), origin.y() + noteEditor::kHeight));
    auto* box = new NoteBox(this);
    box->setGeometry(QRect(qRound(topLeft.x()), qRound(topLeft.y()), int(noteEditor::kWidth),
                           int(noteEditor::kHeight)));
    auto* field = new NoteField(index, box);
    field->setObjectName(QStringLiteral("noteField"));
    field->setGeometry(kFieldFrame);
    styleField(field);
    // noteCommit checks that this field is still the open editor, so a late Return from a replaced
    // field does nothing.
    connect(field, &QLineEdit::returnPressed, this, [this, field] { noteCommit(field); });
    connect(field, &NoteField::cancelRequested, this, [this, field] {
        // Escape keeps no note: a new pin or box stays without one, a new label is not made
        if (field == noteField)
            noteFieldCommit(QString());
    });
    // noteFieldEndedEditing commits only once the editor is live, which stops the focus churn of
    // opening from closing it at once.
    connect(field, &NoteField::focusLost, this, [this, field] { noteFieldEndedEditing(field); });
    box->show();
    noteBox = box;
    noteField = field;

    focusNoteField(field);
    const QPointer<AnnotationView> self(this);
    const QPointer<NoteField> weakField(field);
    // Focus is asked for again after pending events have run, but only if this field is still the
    // open editor; the QPointers drop the call if the view or field was deleted first.
    QTimer::singleShot(0, this, [self, weakField] {
        if (self && weakField && weakField == self->noteField)
            self->focusNoteField(weakField);
    });
    QTimer::singleShot(kSettleMs, this, [self, weakField] {
        if (self && weakField)
            self->settleNoteField(weakField);
    });
}

void AnnotationView::focusNoteField(NoteField* field)
{
    if (!field)
        return;
    // The overlay window is brought forward first, since a widget in an inactive window gets no
    // key input.
    bringForward();
    field->setFocus(Qt::OtherFocusReason);
    // No selection and the cursor at the end, so typing adds to any text already there.
    field->deselect();
    field->setCursorPosition(int(field->text().size()));
}

void AnnotationView::settleNoteField(NoteField* field)
{
    // A field that was committed or replaced meanwhile is ignored, so a late timer cannot revive
    // it.
    if (!field || field != noteField)
        return;
    if (!field->hasFocus())
        focusNoteField(field);
    noteEditLive = true;
}

void AnnotationView::endNoteEditing()
{
    if (noteField)
        noteFieldCommit(noteField->text());
}

void AnnotationView::fillNoteText(const QString& text)
{
    if (!noteField)
        return;
    noteField->setText(text);
    noteField->setCursorPosition(int(text.size()));
}

void AnnotationView::noteCommit(NoteField* field)
{
    if (field && field == noteField)
        noteFieldCommit(field->text());
}

void AnnotationView::noteFieldEndedEditing(NoteField* field)
{
    if (noteEditLive && field && field == noteField)
        noteFieldCommit(field->text());
}

void AnnotationView::noteFieldCommit(const QString& text)
{
    if (!noteField)
        return;
    applyNoteCommit(noteField->tag(), text);

    // The QPointer copies are needed because both members are cleared before the box is hidden.
    textAnchor.reset();
    const QPointer<QWidget> box = noteBox;
    const QPointer<NoteField> field = noteField;
    // cleared first: hiding the focused field makes it lose focus, which must find no open editor
    noteBox = nullptr;
    noteField = nullptr;
    noteEditLive = false;
    if (box) {
        box->hide();
        // deleteLater rather than delete, since this can run inside the field's own returnPressed
        // or focusLost signal.
        box->deleteLater();
    }
    if (field)
        field->deleteLater();
    // Key focus returns to the canvas so its shortcuts work again.
    makeFirstResponder();
    requestRedraw();
}
