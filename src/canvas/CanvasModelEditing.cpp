// Pointer editing of the canvas: press, drag and release in each tool mode, and the operations that create,
// remove and change marks.
#include "canvas/CanvasModel.h"
#include "canvas/HitTest.h"
#include "canvas/MarkEditing.h"

namespace {
// Equal to draftBounds' margin, so a dragged draft's repaint area matches what it draws.
constexpr double kDraftMargin = 30;
constexpr double kHoverSquare = 36;

QRectF spannedGrown(QPointF a, QPointF b, double by)
{
    return QRectF(std::min(a.x(), b.x()) - by, std::min(a.y(), b.y()) - by, std::abs(a.x() - b.x()) + 2 * by,
                  std::abs(a.y() - b.y()) + 2 * by);
}

// The 36-point square centred on the pointer that the hover crosshair repaints.
QRectF hoverSquare(QPointF c)
{
    return QRectF(c.x() - kHoverSquare / 2, c.y() - kHoverSquare / 2, kHoverSquare, kHoverSquare);
}
} // namespace

// Commits any open note editor before anything else, so its text lands before selection or items
// change.
void CanvasModel::pointerDown(QPointF p, int clickCount)
{
    endNoteEditing();
    bringForward();

    if (drawMode == 5) {
        beginTextEditing(p);
        return;
    }
    if (drawMode == 0) {
        const bool selectionValid = selectedIndex && *selectedIndex >= 0 && *selectedIndex < items.size();
        // A handle of the selected mark wins over the hit test, so a handle lying over another
        // mark starts a resize instead of selecting that mark.
        const std::optional<QString> handle = selectionValid ? handleAt(*this, *selectedIndex, p) : std::nullopt;
        if (handle) {
            resizeHandle = handle;
            movingOrig = items[*selectedIndex];
            movingStart = p;
        } else if (const std::optional<int> hit = hitTest(*this, p)) {
            const int i = *hit;
            selectedIndex = i;
            movingOrig = items[i];
            movingStart = p;
            resizeHandle.reset();
            // A double click on a text label opens the editor with its text instead of starting a
            // move.
            if (clickCount == 2) {
                if (const auto* label = std::get_if<TextRecord>(&items[i])) {
                    movingOrig.reset();
                    const QString text = label->text;
                    beginNoteEditing(i, p);
                    fillNoteText(text);
                    requestRedraw();
                    return;
                }
            }
        } else {
            selectedIndex.reset();
            movingOrig.reset();
        }
        makeFirstResponder();
        requestRedraw();
        return;
    }
    // Clearing the move state makes pointerUp treat this gesture as a draft.
    movingOrig.reset();
    resizeHandle.reset();
    draftFrom = p;
    draftTo = p;
}

void CanvasModel::pointerDragged(QPointF p)
{
    if (movingOrig && movingStart && selectedIndex && *selectedIndex >= 0 && *selectedIndex < items.size()) {
        const int i = *selectedIndex;
        const QRectF before = markRect(i);
        // Moves and resizes are computed from the mark as it was when the gesture began, so
        // rounding does not build up over many drag events.
        items[i] = resizeHandle ? resizedMark(*this, *movingOrig, *resizeHandle, p)
                                : movedMark(*this, *movingOrig, p - *movingStart);
        // A spotlight dims everything outside its hole, so any change to it repaints the whole
        // canvas.
        if (isSpotlight(i))
            requestRedraw();
        else
            requestRedrawRect(before.united(markRect(i)));
        return;
    }
    if (drawMode == 0 || drawMode == 5 || !draftFrom)
        return;
    const QRectF old = draftTo ? spannedGrown(*draftFrom, *draftTo, kDraftMargin) : QRectF();
    draftTo = p;
    // A spotlight draft also dims the whole frame, so the whole canvas is repainted.
    if (drawMode == 4)
        requestRedraw();
    else
        requestRedrawRect(old.united(spannedGrown(*draftFrom, p, kDraftMargin)));
}

void CanvasModel::pointerUp()
{
    if (movingOrig) {
        movingOrig.reset();
        movingStart.reset();
        resizeHandle.reset();
        requestRedraw();
        return;
    }
    if (draftFrom && draftTo) {
        const QPointF a = *draftFrom, b = *draftTo;
        // A press released without enough movement places a pin in any drawing mode. Otherwise
        // mode 4 makes a spotlight, 3 an ellipse and 1 an arrow, and any other mode a rectangle.
        if (isClickNotDrag(a, b, scale()))
            addPin(a);
        else if (drawMode == 4)
            addBox(a, b, QStringLiteral("spotlight"));
        else if (drawMode == 3)
            addBox(a, b, QStringLiteral("ellipse"));
        else if (drawMode == 1)
            addArrow(a, b);
        else
            addBox(a, b, QStringLiteral("rect"));
    }
    draftFrom.reset();
    draftTo.reset();
    requestRedraw();
}

void CanvasModel::pointerMoved(QPointF p)
{
    // Repaints the old square to erase the previous crosshair, then the new one.
    if (hoverPoint)
        requestRedrawRect(hoverSquare(*hoverPoint));
    hoverPoint = p;
    requestRedrawRect(hoverSquare(p));
}

// Appends and selects the pin, and in step mode also records its pixel position. It then asks the
// bridge about it and opens its note editor.
void CanvasModel::addPin(QPointF p)
{
    const QPoint px = ptToPx(p);
    const std::optional<WindowCandidate> win = controller ? controller->windowAt(px.x(), px.y()) : std::nullopt;
    const PinRecord pin = makePin(px, win);
    items.append(pin);
    if (stepMode)
        stepMarks.append(px);
    nextId += 1;
    const int idx = int(items.size()) - 1;
    selectedIndex = idx;
    requestRedraw();
    resolveIfBrowser(idx, pin, win);
    beginNoteEditing(idx, p);
    // after the editor is up: the probe hides the overlay for a moment and gives the editor its focus back
    weakPoster()([pinId = pin.id, x = pin.x, y = pin.y, win](CanvasModel* canvas) {
        if (canvas)
            canvas->rememberAnchor(pinId, x, y, win);
    });
}

// The note editor opens at the drag's end point.
void CanvasModel::addBox(QPointF from, QPointF to, const QString& shape)
{
    selectedIndex = appendBox(from, to, shape);
    requestRedraw();
    beginNoteEditing(*selectedIndex, to);
}

// Removes the newest mark, whatever is selected; selectedIndex is not changed here, and readers
// check it against items' bounds.
void CanvasModel::undo()
{
    endNoteEditing();
    if (!items.isEmpty())
        items.removeLast();
    requestRedraw();
}

// nextId is left alone, so ids are not reused after clearing.
void CanvasModel::clearAll()
{
    endNoteEditing();
    items.clear();
    requestRedraw();
}

// Does nothing without a valid selection; otherwise the open note editor is committed first, then
// the mark is removed and the selection cleared.
void CanvasModel::deleteSelection()
{
    if (!selectedIndex || *selectedIndex < 0 || *selectedIndex >= items.size())
        return;
    const int i = *selectedIndex;
    endNoteEditing();
    // a commit may add a text label, always at the end, so i still names the selected mark
    if (i < items.size())
        items.removeAt(i);
    selectedIndex.reset();
    requestRedraw();
}

void CanvasModel::setPinKind(const QString& kind)
{
    // The kind always becomes the default for new pins, even when nothing or a non-pin is
    // selected.
    pinType = kind;
    if (!selectedIndex || *selectedIndex < 0 || *selectedIndex >= items.size())
        return;
    if (auto* pin = std::get_if<PinRecord>(&items[*selectedIndex])) {
        pin->pinType = kind;
        requestRedraw();
    }
}
