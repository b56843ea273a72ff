/*
 * Grabs global key combinations on the X root window and reports presses through the handler.
 * registerKey grabs each combination in four variants so Caps Lock and Num Lock do not block it,
 * and records the grab in grabs_. The native event filter matches root key events against grabs_
 * and suppresses auto-repeat through down_. It posts the handler call for later. The destructor
 * ungrabs the same variants.
 */
#include "platform/linux/LinuxHotKeys.h"
#include "platform/linux/XcbSupport.h"
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb_keysyms.h>

using namespace xcbsupport;

LinuxHotKeys::LinuxHotKeys()
{
    if (connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

LinuxHotKeys::~LinuxHotKeys()
{
    if (xcb_connection_t* c = connection()) {
        for (const Grab& g : grabs_) {
            // Uses the four variants of registerKey, with lockMask_ from the last registration.
            for (quint16 extra : {quint16(0), quint16(XCB_MOD_MASK_LOCK), lockMask_, quint16(lockMask_ | XCB_MOD_MASK_LOCK)})
                xcb_ungrab_key(c, g.keycode, root(), g.modifiers | extra);
        }
        xcb_flush(c);
    }
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Maps a Qt key to an X keysym; Key_C gives 0x61 + 2 = 0x63, and F1 to F12 are consecutive from
// 0xffbe. Any other key gives 0, which registerKey refuses.
quint32 LinuxHotKeys::keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 0x61 + (key - Qt::Key_A);   // lower-case letters
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x30 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 0xffbe + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Tab: return 0xff09;
    default: return 0;
    }
}

bool LinuxHotKeys::registerKey(int id, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    xcb_connection_t* c = connection();
    const quint32 sym = keysymFor(key);
    if (!c || sym == 0)
        return false;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    if (!syms)
        return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
    // The first keycode producing the keysym is used; none gives 0.
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(syms);
    if (keycode == 0)
        return false;

    const ModifierMasks masks = modifierMasks();
    // lockMask_ is overwritten on each registration and is used to strip Num Lock from events.
    lockMask_ = masks.numLock;
    quint16 mods = 0;
    if (modifiers & Qt::AltModifier) mods |= masks.alt;
    if (modifiers & Qt::MetaModifier) mods |= masks.super;
    if (modifiers & Qt::ControlModifier) mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::ShiftModifier) mods |= XCB_MOD_MASK_SHIFT;

    const xcb_window_t r = root();
    // Grabbing with and without Caps Lock and Num Lock lets the combination fire whichever locks
    // are on.
    const quint16 variants[] = {0, XCB_MOD_MASK_LOCK, masks.numLock, quint16(masks.numLock | XCB_MOD_MASK_LOCK)};
    QList<xcb_void_cookie_t> cookies;
    for (quint16 extra : variants)
        cookies.append(xcb_grab_key_checked(c, 0, r, mods | extra, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t& ck : cookies) {
        if (xcb_generic_error_t* err = xcb_request_check(c, ck)) {
            ok = false;   // BadAccess: another program holds the combination
            std::free(err);
        }
    }
    // If any variant fails, all four are ungrabbed, so no partial grab remains.
    if (!ok) {
        for (quint16 extra : variants)
            xcb_ungrab_key(c, keycode, r, mods | extra);
        xcb_flush(c);
        return false;
    }
    grabs_.append({id, keycode, mods});
    return true;
}

void LinuxHotKeys::setHandler(std::function<void(int id)> handler)
{
    handler_ = std::move(handler);
}

bool LinuxHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || grabs_.isEmpty())
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = ev->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != root())
        return false;
    // Lock bits and bits above the modifier byte are removed so state compares directly with the
    // stored modifiers.
    const quint16 state = key->state & ~(XCB_MOD_MASK_LOCK | lockMask_) & 0xff;
    for (const Grab& g : grabs_) {
        if (g.keycode != key->detail)
            continue;
        // A release of a grabbed keycode is consumed whatever the modifiers, and clears its down
        // state.
        if (type == XCB_KEY_RELEASE) {
            down_.remove(key->detail);
            return true;
        }
        if (g.modifiers != state)
            continue;
        // A second press without a release is auto-repeat and is swallowed.
        if (down_.contains(key->detail))
            return true;   // auto-repeat
        down_.insert(key->detail);
        const int id = g.id;
        // Run the action outside Qt's native event dispatch.
        QTimer::singleShot(0, &guard_, [this, id] {
            if (handler_)
                handler_(id);
        });
        return true;
    }
    return false;
}
