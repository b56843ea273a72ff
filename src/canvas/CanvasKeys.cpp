/*
 * Maps key events to the canvas's keys and tests for the undo modifier. Under X11, when the event
 * carries a key code, the key is found by its code. Otherwise it is found by the key Qt reports.
 * Either way, the first row of kKeys that matches wins.
 */
#include "canvas/CanvasKeys.h"

namespace {
// X11 key codes of the keys' places on a US keyboard (Linux input codes + 8).
struct KeyRow {
    quint32 x11Code;
    int qtKey;
    CanvasKey key;
};
const KeyRow kKeys[] = {
    {42, Qt::Key_G, CanvasKey::StepMode},
    {52, Qt::Key_Z, CanvasKey::Z},
    {54, Qt::Key_C, CanvasKey::Change},
    {55, Qt::Key_V, CanvasKey::Voice},
    {56, Qt::Key_B, CanvasKey::Bug},
    {24, Qt::Key_Q, CanvasKey::Question},
    {22, Qt::Key_Backspace, CanvasKey::Delete},
    {119, Qt::Key_Delete, CanvasKey::ForwardDelete},
    {9, Qt::Key_Escape, CanvasKey::Escape},
};
} // namespace

CanvasKey canvasKeyFor(quint32 nativeScanCode, int qtKey, bool useScanCode)
{
    // A zero code means the event carries none, so even X11 events then fall back to the Qt key.
    const bool byCode = useScanCode && nativeScanCode != 0;
    for (const KeyRow& row : kKeys)
        if (byCode ? row.x11Code == nativeScanCode : row.qtKey == qtKey)
            return row.key;
    return CanvasKey::Other;
}

bool commandHeld(Qt::KeyboardModifiers modifiers)
{
    // Either modifier counts, and other held modifiers do not stop it.
    return modifiers & (Qt::ControlModifier | Qt::MetaModifier);
}
