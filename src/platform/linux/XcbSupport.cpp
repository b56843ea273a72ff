/*
 * Reads X server state over the connection held by Qt's X11 platform. connection() and root()
 * locate it, atom() interns names, and typedProperty() fetches a window property, which
 * property(), cardinals(), cardinal(), windowTitle(), windowClass() and hasProperty() build on.
 * decodeText() and compoundText() turn text property bytes into a QString, and modifierMasks()
 * finds which modifier bits carry Alt, Super and Num Lock. Without an X11 connection (another Qt
 * platform, or no application yet), each function returns an empty result, nullopt, false or
 * XCB_NONE.
 */
#include "platform/linux/XcbSupport.h"
#include <QGuiApplication>
#include <QHash>
#include <QStringDecoder>
#include <cstdlib>
#include <memory>
#include <xcb/xcb_keysyms.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xcbsupport {
namespace {
// Each xcb reply is malloc'd by the library; Reply frees it with std::free on every return path.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The length limit of get_property, in 32-bit units, so at most 256 KiB of a value (65536 * 4
// bytes) is read in one request.
constexpr quint32 kMaxLongs = 1u << 16;
} // namespace

xcb_connection_t* connection()
{
    // nativeInterface gives null when Qt does not run on the X11 platform.
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_window_t root()
{
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_NONE;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Only the first screen's root is used; rem 0 means the setup lists no screen.
    return it.rem ? it.data->root : XCB_NONE;
}

xcb_atom_t atom(const char* name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    static xcb_connection_t* cachedFor = nullptr;
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_NONE;
    // Atom values belong to one server connection, so the cache is emptied when the connection
    // changes.
    if (c != cachedFor) {
        cache.clear();
        cachedFor = c;
    }
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // only_if_exists 0: the server creates an atom that does not exist yet. A failed lookup
    // returns XCB_NONE and is not cached, so the next call asks again.
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, key.size(), key.constData()), nullptr));
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    if (a != XCB_NONE)
        cache.insert(key, a);
    return a;
}

std::optional<std::pair<QByteArray, xcb_atom_t>> typedProperty(xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE || prop == XCB_NONE)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, prop, type, 0, kMaxLongs), nullptr));
    // A reply type of NONE means the window lacks the property. When a specific type was requested
    // and the property has another, the server reports the real type with no data, hence the
    // comparison.
    if (!r || r->type == XCB_NONE || (type != XCB_GET_PROPERTY_TYPE_ANY && r->type != type))
        return std::nullopt;
    // The length is in bytes, whatever the property's format.
    const int len = xcb_get_property_value_length(r.get());
    return std::make_pair(QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), len), r->type);
}

std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    auto v = typedProperty(window, prop, type);
    if (!v)
        return std::nullopt;
    return std::move(v->first);
}

QList<quint32> cardinals(xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    QList<quint32> out;
    const std::optional<QByteArray> bytes = property(window, prop, type);
    if (!bytes)
        return out;
    // Values are 4-byte items in this client's byte order; trailing bytes are dropped, so a
    // 10-byte value gives 2 numbers.
    const int n = bytes->size() / 4;
    const auto* v = reinterpret_cast<const quint32*>(bytes->constData());
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(v[i]);
    return out;
}

std::optional<quint32> cardinal(xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    const QList<quint32> v = cardinals(window, prop, type);
    if (v.isEmpty())
        return std::nullopt;
    return v.first();
}

std::optional<QString> compoundText(const QByteArray& bytes)
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = app ? app->display() : nullptr;
    if (!dpy)
        return std::nullopt;
    XTextProperty prop;
    // prop points into bytes without copying, so bytes must outlive the conversion call.
    prop.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
    prop.encoding = XInternAtom(dpy, "COMPOUND_TEXT", False);
    prop.format = 8;
    prop.nitems = static_cast<unsigned long>(bytes.size());
    char** list = nullptr;
    int count = 0;
    // Xutf8 answers UTF-8 whatever the program's locale is.
    const int rc = Xutf8TextPropertyToTextList(dpy, &prop, &list, &count);
    // A negative result is a failure; a positive one counts characters that could not be
    // converted, and the text is still taken.
    if (rc < Success || !list)
        return std::nullopt;
    QString out;
    // Segments of the text list are joined with no separator.
    for (int i = 0; i < count; ++i)
        out += QString::fromUtf8(list[i]);
    XFreeStringList(list);
    return out;
}

std::optional<QString> decodeText(const QByteArray& bytes, xcb_atom_t type)
{
    if (type == atom("UTF8_STRING"))
        return QString::fromUtf8(bytes);
    if (type == XCB_ATOM_STRING)
        return QString::fromLatin1(bytes);
    if (type == atom("COMPOUND_TEXT")) {
        // When Xlib cannot convert, decoding falls through to the UTF-8 or Latin-1 guess below.
        if (auto text = compoundText(bytes))
            return text;
    }
    // Unknown types: UTF-8 when the bytes are valid UTF-8, else Latin-1, so nothing turns into replacement marks.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

std::optional<QString> windowTitle(xcb_window_t window)
{
    // The EWMH name in UTF-8 first, then the older WM_NAME of any type, decoded according to the
    // type it carries.
    if (auto utf8 = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING")))
        return QString::fromUtf8(*utf8);
    if (auto plain = typedProperty(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY))
        return decodeText(plain->first, plain->second);
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> windowClass(xcb_window_t window)
{
    const std::optional<QByteArray> v = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!v)
        return std::nullopt;
    // WM_CLASS holds two NUL-terminated strings, instance then class; value() gives an empty part
    // when one is missing.
    const QList<QByteArray> parts = v->split('\0');
    const QString instance = parts.value(0).isEmpty() ? QString() : QString::fromLocal8Bit(parts.value(0));
    const QString klass = parts.value(1).isEmpty() ? QString() : QString::fromLocal8Bit(parts.value(1));
    if (instance.isEmpty() && klass.isEmpty())
        return std::nullopt;
    return std::make_pair(instance, klass);
}

bool hasProperty(xcb_window_t window, xcb_atom_t prop)
{
    xcb_connection_t* c = connection();
    if (!c || prop == XCB_NONE)
        return false;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return r && r->type != XCB_NONE;
}

ModifierMasks modifierMasks()
{
    ModifierMasks masks;
    xcb_connection_t* c = connection();
    if (!c)
        return masks;
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
    if (!map || !syms) {
        if (syms)
            xcb_key_symbols_free(syms);
        return masks;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int per = map->keycodes_per_modifier;
    bool foundAlt = false, foundSuper = false, foundNum = false;
    // Eight modifier rows (Shift, Lock, Control, Mod1 to Mod5), each listing keycodes_per_modifier
    // keycodes, with 0 in unused slots. Row 3 holding Alt_L gives an alt mask of 1 << 3 = 0x08.
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < per; ++k) {
            const xcb_keycode_t code = codes[mod * per + k];
            if (code == 0)
                continue;
            // The first four keysym columns of each keycode are checked; for each of Alt, Super
            // and Num Lock, the first row found wins.
            for (int col = 0; col < 4; ++col) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(syms, code, col);
                const quint16 bit = quint16(1u << mod);
                if ((sym == 0xffe9 || sym == 0xffea) && !foundAlt) {   // Alt_L, Alt_R
                    masks.alt = bit;
                    foundAlt = true;
                } else if ((sym == 0xffeb || sym == 0xffec) && !foundSuper) {   // Super_L, Super_R
                    masks.super = bit;
                    foundSuper = true;
                } else if (sym == 0xff7f && !foundNum) {   // Num_Lock
                    masks.numLock = bit;
                    foundNum = true;
                }
            }
        }
    }
    xcb_key_symbols_free(syms);
    return masks;
}

} // namespace xcbsupport
