/*
 * Exercises LinuxHotKeys against the X server of the desktop test session, sending key presses
 * through xdotool and taking a grab from a second raw xcb client. The handler set on the object
 * collects the ids of registered combinations as they are pressed. Num Lock is switched between
 * cases to show that the grab does not depend on it. The second test holds a combination in
 * another client first, to check that registration then fails and leaves nothing behind.
 */
#include "DesktopTestSupport.h"
#include "platform/linux/LinuxHotKeys.h"
#include <QWidget>
#include <gtest/gtest.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using namespace desktoptest;

namespace {
bool numLockOn()
{
    // Any other spacing or layout of xset's output reads as off.
    return run(QStringLiteral("xset"), {QStringLiteral("q")}).contains("Num Lock:    on");
}

void setNumLock(bool on)
{
    // Num_Lock toggles, so it is pressed only when the state differs; the wait covers the delay
    // before xset reports the change.
    if (numLockOn() != on)
        xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    waitUntil([on] { return numLockOn() == on; });
}
} // namespace

TEST(LinuxHotKeys, DeliversPressesOfTheGrabbedCombinationWithAndWithoutLocks)
{
    LinuxHotKeys keys;
    QList<int> pressed;
    keys.setHandler([&](int id) { pressed.append(id); });
    // Alt plus Meta is what xdotool sends as alt+super below.
    ASSERT_TRUE(keys.registerKey(1, Qt::Key_A, Qt::AltModifier | Qt::MetaModifier));
    ASSERT_TRUE(keys.registerKey(2, Qt::Key_P, Qt::AltModifier | Qt::MetaModifier));

    struct Case { const char* keys; bool numLock; QList<int> expected; };
    const Case cases[] = {
        {"alt+super+a", false, {1}},
        {"alt+super+p", false, {2}},
        {"alt+super+a", true, {1}},
        {"alt+super+p", true, {2}},
    };
    for (const Case& c : cases) {
        setNumLock(c.numLock);
        pressed.clear();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QString::fromLatin1(c.keys)}));
        // Waits for exactly the expected list, so a missing or repeated delivery fails the case.
        EXPECT_TRUE(waitUntil([&] { return pressed == c.expected; })) << c.keys << " numlock " << c.numLock
                                                                        << " got " << pressed.size();
    }
    // Num Lock is left off so later tests start from the usual state.
    setNumLock(false);

    // Other combinations and the release do not count; a marker press shows everything before it has arrived.
    pressed.clear();
    // The three combinations go in order; alt+a and super+a each lack one modifier.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("alt+a"), QStringLiteral("super+a"), QStringLiteral("alt+super+p")}));
    ASSERT_TRUE(waitUntil([&] { return pressed.contains(2); }));
    // Exactly one id 2: neither partial combination nor any release added an entry.
    EXPECT_EQ(pressed, QList<int>{2});
}

TEST(LinuxHotKeys, CombinationHeldElsewhereFailsQuietly)
{
    // another X client takes the combination first
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(other);
    // The returned keycode array is allocated by the library and released with std::free.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 'q');
    const xcb_keycode_t code = codes[0];
    std::free(codes);
    xcb_key_symbols_free(syms);
    const quint16 mods = XCB_MOD_MASK_1 | XCB_MOD_MASK_4;   // Alt and Super on the test server
    // The checked request makes the server report a conflict at once; with no error, this client
    // now holds the combination on the root window.
    xcb_generic_error_t* err = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(err, nullptr);

    LinuxHotKeys keys;
    // The combination is already held by the other client, so registration must return false.
    EXPECT_FALSE(keys.registerKey(3, Qt::Key_Q, Qt::AltModifier | Qt::MetaModifier));
    // our failed attempt left nothing behind: once the other client lets go, the key can be had
    xcb_disconnect(other);
    // Disconnecting releases the other client's grab; the poll retries registration until the
    // server has processed the release.
    EXPECT_TRUE(waitUntil([&] { return keys.registerKey(3, Qt::Key_Q, Qt::AltModifier | Qt::MetaModifier); }));
}
