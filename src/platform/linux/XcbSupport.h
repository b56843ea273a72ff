#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

// Small helpers over Qt's own X connection. Every function answers "nothing" when the program does not run on
// X11 (for example under Qt's offscreen platform), so callers degrade instead of crashing.
namespace xcbsupport {

xcb_connection_t* connection();
xcb_window_t root();
xcb_atom_t atom(const char* name);

std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
QList<quint32> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The value and its type.
std::optional<std::pair<QByteArray, xcb_atom_t>> typedProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// A text property's bytes decoded by their type: STRING is Latin-1, UTF8_STRING is UTF-8, COMPOUND_TEXT goes
// through Xlib's conversion.
std::optional<QString> decodeText(const QByteArray& bytes, xcb_atom_t type);
// _NET_WM_NAME as UTF-8, else WM_NAME decoded by its type.
std::optional<QString> windowTitle(xcb_window_t window);
// WM_CLASS: instance and class.
std::optional<std::pair<QString, QString>> windowClass(xcb_window_t window);
bool hasProperty(xcb_window_t window, xcb_atom_t property);

// Modifier bits of the keyboard as the server maps them at this moment.
struct ModifierMasks {
    quint16 alt = XCB_MOD_MASK_1;
    quint16 super = XCB_MOD_MASK_4;
    quint16 numLock = XCB_MOD_MASK_2;
};
ModifierMasks modifierMasks();

} // namespace xcbsupport
