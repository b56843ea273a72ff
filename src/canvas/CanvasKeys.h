#pragma once
#include <Qt>

// The canvas's keys, found by the key's place on the keyboard (its X11 key code) whatever the layout; when an
// event carries no key code (synthetic events, other window systems) by the key Qt reports.
enum class CanvasKey { Other, StepMode, Z, Change, Voice, Bug, Question, Delete, ForwardDelete, Escape };

// nativeScanCode: the X11 key code, 0 when unknown; useScanCode: the events come from X11.
CanvasKey canvasKeyFor(quint32 nativeScanCode, int qtKey, bool useScanCode);

// The undo chord's modifier: Ctrl, or the Super key (Qt's Meta on X11).
bool commandHeld(Qt::KeyboardModifiers modifiers);
