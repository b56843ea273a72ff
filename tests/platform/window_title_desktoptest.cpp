/*
 * Desktop tests for xcbsupport::windowTitle. They create bare windows on the shared xcb
 * connection, set WM_NAME with a chosen property type, and compare the decoded title. The cases
 * cover UTF8_STRING, STRING read as Latin-1, compound text with an embedded UTF-8 segment, and
 * compound text produced by Xlib itself. A second test shows that _NET_WM_NAME takes precedence
 * over WM_NAME.
 */
#include "platform/linux/XcbSupport.h"
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace xcbsupport;

namespace {
// A bare window of our own connection carrying only WM_NAME, as an older program would set it.
class RawTitleWindow {
public:
    RawTitleWindow(const QByteArray& bytes, xcb_atom_t type)
    {
        xcb_connection_t* c = connection();
        id_ = xcb_generate_id(c);
        // A 10x10 child of the root that is never mapped; the title properties are all the tests
        // need from it.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, root(), 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // Format 8 means the length counts bytes; the property type is what tells windowTitle how
        // to decode them.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, type, 8, bytes.size(), bytes.constData());
        // Flushed so the server holds the property before windowTitle asks for it.
        xcb_flush(c);
    }
    ~RawTitleWindow()
    {
        xcb_destroy_window(connection(), id_);
        xcb_flush(connection());
    }
    xcb_window_t id() const { return id_; }

private:
    xcb_window_t id_ = XCB_NONE;
};

// What a program writing COMPOUND_TEXT through Xlib puts on its window.
QByteArray asCompoundText(const QString& text)
{
    Display* dpy = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    QByteArray utf8 = text.toUtf8();
    char* list[] = {utf8.data()};
    XTextProperty prop{};
    // A negative result is a failure and gives empty bytes, which the isEmpty assertion in the
    // test then reports.
    if (Xutf8TextListToTextProperty(dpy, list, 1, XCompoundTextStyle, &prop) < Success)
        return {};
    // For format 8 nitems is the byte count; the bytes are copied out before XFree releases Xlib's
    // buffer.
    QByteArray out(reinterpret_cast<const char*>(prop.value), int(prop.nitems));
    XFree(prop.value);
    return out;
}

struct TitleCase {
    const char* name;
    const char* type;
    QByteArray bytes;
    QString expected;
};
} // namespace

TEST(WindowTitle, WmNameIsDecodedByItsType)
{
    ASSERT_NE(connection(), nullptr);
    const QString mixed = QStringLiteral("build — xterm 构建 Tiếng Việt");
    const TitleCase cases[] = {
        {"utf8", "UTF8_STRING", mixed.toUtf8(), mixed},
        {"latin1", "STRING", QByteArray("caf\xe9 \xb5", 6), QStringLiteral("café µ")},
        // what xterm writes for an em dash: the UTF-8 segment escape inside compound text
        {"compound_utf8_segment", "COMPOUND_TEXT", QByteArray("build \x1b%G\xe2\x80\x94\x1b%@ xterm"),
         QStringLiteral("build — xterm")},
        {"compound_from_xlib", "COMPOUND_TEXT", asCompoundText(mixed), mixed},
    };
    for (const TitleCase& c : cases) {
        // An empty case would hide a failed conversion, so it stops the test.
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        RawTitleWindow w(c.bytes, atom(c.type));
        EXPECT_EQ(windowTitle(w.id()).value_or(QStringLiteral("<none>")), c.expected) << c.name;
    }
}

TEST(WindowTitle, NetWmNameWinsOverWmName)
{
    RawTitleWindow w(QByteArray("old"), XCB_ATOM_STRING);
    const QByteArray utf8 = QStringLiteral("新 — mới").toUtf8();
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, w.id(), atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        utf8.size(), utf8.constData());
    EXPECT_EQ(windowTitle(w.id()).value_or(QString()), QStringLiteral("新 — mới"));
}
