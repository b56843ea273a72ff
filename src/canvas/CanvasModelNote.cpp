// The note editor's and hold-to-talk's effect on the marks.
#include "canvas/CanvasModel.h"
#include "canvas/NoteEditorGeometry.h"
#include "core/Graphemes.h"

// Stores the click point as the anchor for a new text label, then opens the editor with index -1.
// applyNoteCommit reads a negative index as "create a label" rather than "edit an existing mark".
void CanvasModel::beginTextEditing(QPointF p)
{
    textAnchor = p;
    beginNoteEditing(-1, p);
}

void CanvasModel::applyNoteCommit(int index, const QString& text)
{
    // Text that trims to empty clears a pin's or box's note, leaves a text label's text unchanged,
    // and adds nothing when the commit is for a new label.
    const QString t = text.trimmed();
    const std::optional<QString> note = t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    if (index < 0) {
        if (t.isEmpty() || !textAnchor)
            return;
        const QPoint at = ptToPx(*textAnchor);
        // The label is sized from its grapheme count at the current horizontal and vertical
        // scales, so it fits the text as typed.
        const QSize size = noteEditor::labelSizePx(graphemeCount(t), scale(), scaleY());
        items.append(TextRecord{nextId, at.x(), at.y(), size.width(), size.height(), t, curColor});
        nextId += 1;
        // The new label is the last item, so it becomes the selection.
        selectedIndex = int(items.size()) - 1;
        return;
    }
    if (index >= items.size())
        return;
    ActionItem& item = items[index];
    if (auto* pin = std::get_if<PinRecord>(&item))
        pin->note = note;
    else if (auto* box = std::get_if<BoxRecord>(&item))
        box->note = note;
    else if (auto* label = std::get_if<TextRecord>(&item); label && note)
        label->text = *note;
}

std::optional<int> CanvasModel::voiceTargetId() const
{
    // With a selection, only a selected pin is a target: a selected box or label gives none
    // instead of falling back to the latest pin.
    if (selectedIndex) {
        const int i = *selectedIndex;
        if (i < 0 || i >= items.size())
            return std::nullopt;
        if (const auto* pin = std::get_if<PinRecord>(&items[i]))
            return pin->id;
        return std::nullopt;
    }
    // With nothing selected, the target is the most recently added pin, found by scanning from the
    // end.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (const auto* pin = std::get_if<PinRecord>(&items[i]))
            return pin->id;
    return std::nullopt;
}

bool CanvasModel::appendVoice(int pinId, const QString& text)
{
    if (text.isEmpty())
        return false;
    const int i = pinIndexById(items, pinId);
    if (i < 0)
        return false;
    auto& pin = std::get<PinRecord>(items[i]);
    // Joins with one space, so "buy milk" plus "and eggs" gives "buy milk and eggs"; an absent or
    // empty note simply takes the text.
    pin.note = pin.note && !pin.note->isEmpty() ? *pin.note + QLatin1Char(' ') + text : text;
    requestRedraw();
    return true;
}
