/*
 * Checks the two kinds of text shown beside a pin: a header with its record id and pixel position,
 * and the sign lines built from its note, window owner and title, recognised text and an app name.
 * SignLines runs a table of cases through one loop. Each case sets the four pin fields on a fresh
 * pin and compares the whole list of lines, so it checks which lines appear, which are left out
 * and their order. The cases fix the cut lengths: 34 graphemes plus an ellipsis for notes and
 * recognised text, and 24 characters without an ellipsis for window titles.
 */
#include "canvas/CalloutTexts.h"
#include <gtest/gtest.h>

namespace {

// Builds a pin with an empty text argument, so only the id and position vary between cases.
PinRecord pinAt(int id, int x, int y)
{
    return PinRecord(id, x, y, QString());
}

TEST(CalloutTexts, HeaderShowsRecordIdAndPixelPosition)
{
    // The header is the sign, the id, two spaces, then x and y joined by a comma with no space.
    EXPECT_EQ(calloutHeaderText(pinAt(7, 1204, 356)), QStringLiteral("⌗7  1204,356"));
}

TEST(CalloutTexts, SignLines)
{
    const QString note34 = QString(34, QLatin1Char('n'));
    // a flag is one user-perceived character made of two code points pairs
    const QString flag = QStringLiteral("\U0001F1FB\U0001F1F3");
    // Optional fields tell "absent" from "empty": an empty note still gives a "✎ " line, while an
    // empty owner or app gives nothing.
    struct Case {
        const char* what;
        std::optional<QString> note;
        std::optional<QString> owner;
        std::optional<QString> title;
        QString ocr;
        std::optional<QString> app;
        QStringList lines;
    };
    // The 33 'a' characters plus two flags make 35 graphemes, so the cut keeps the first flag
    // whole and never splits its code point pair.
    const Case cases[] = {
        {"nothing to say", {}, {}, {}, {}, {}, {}},
        {"empty note still shows", QString(), {}, {}, {}, {}, {QStringLiteral("✎ ")}},
        {"34-character note whole", note34, {}, {}, {}, {}, {QStringLiteral("✎ ") + note34}},
        {"35-character note cut", note34 + QStringLiteral("x"), {}, {}, {}, {}, {QStringLiteral("✎ ") + note34 + QStringLiteral("…")}},
        {"cut counts graphemes", QString(33, QLatin1Char('a')) + flag + flag, {}, {}, {}, {},
         {QStringLiteral("✎ ") + QString(33, QLatin1Char('a')) + flag + QStringLiteral("…")}},
        {"window without title", {}, QStringLiteral("Editor"), QString(), {}, {}, {QStringLiteral("win: Editor")}},
        {"window title cut at 24, no ellipsis", {}, QStringLiteral("Editor"), QString(30, QLatin1Char('t')), {}, {},
         {QStringLiteral("win: Editor · ") + QString(24, QLatin1Char('t'))}},
        {"empty owner gives no window line", {}, QString(), QStringLiteral("T"), {}, {}, {}},
        {"app equal to owner left out", {}, QStringLiteral("Editor"), {}, {}, QStringLiteral("Editor"),
         {QStringLiteral("win: Editor")}},
        {"app differing from owner", {}, QStringLiteral("Editor"), {}, {}, QStringLiteral("Browser"),
         {QStringLiteral("win: Editor"), QStringLiteral("app: Browser")}},
        {"app with no owner", {}, {}, {}, {}, QStringLiteral("Browser"), {QStringLiteral("app: Browser")}},
        {"app with empty name against no owner", {}, {}, {}, {}, QString(), {}},
        {"first recognised piece", {}, {}, {}, QStringLiteral("Save | Cancel | Help"), {}, {QStringLiteral("ocr: Save")}},
        {"recognised text cut like the note", {}, {}, {}, QString(40, QLatin1Char('o')), {},
         {QStringLiteral("ocr: ") + QString(34, QLatin1Char('o')) + QStringLiteral("…")}},
        {"all four in order", QStringLiteral("fix"), QStringLiteral("Term"), QStringLiteral("sh"), QStringLiteral("ls"),
         QStringLiteral("App"),
         {QStringLiteral("✎ fix"), QStringLiteral("win: Term · sh"), QStringLiteral("app: App"), QStringLiteral("ocr: ls")}},
    };
    for (const Case& c : cases) {
        // Names the failing case in gtest's output, since every case shares the one EXPECT below.
        SCOPED_TRACE(c.what);
        PinRecord pin = pinAt(1, 0, 0);
        pin.note = c.note;
        pin.windowOwner = c.owner;
        pin.windowTitle = c.title;
        pin.ocrNearby = c.ocr;
        // The app name is passed beside the pin rather than stored on it, and it is compared
        // against the owner set on the pin.
        EXPECT_EQ(calloutSignLines(pin, c.app), c.lines);
    }
}

} // namespace
