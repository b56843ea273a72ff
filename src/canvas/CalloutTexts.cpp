/*
 * Builds the strings for a pin's header bubble and context sign, and shortens free text by whole
 * graphemes so that no character is split.
 */
#include "canvas/CalloutTexts.h"
#include "core/Graphemes.h"

namespace {

constexpr int kNoteGraphemes = 34;
constexpr int kTitleGraphemes = 24;

// Keeps at most 34 graphemes and adds an ellipsis only when something was dropped; a 40-grapheme
// note becomes its first 34 plus the ellipsis.
QString cutWithEllipsis(const QString& text)
{
    bool cut = false;
    const QString head = firstGraphemes(text, kNoteGraphemes, &cut);
    return cut ? head + QStringLiteral("…") : head;
}

} // namespace

QString calloutHeaderText(const PinRecord& pin)
{
    return QStringLiteral("⌗%1  %2,%3").arg(pin.id).arg(pin.x).arg(pin.y);
}

QStringList calloutSignLines(const PinRecord& pin, const std::optional<QString>& sessionAppName)
{
    QStringList lines;
    // A note that is present but empty still gives a line holding only the pencil prefix.
    if (pin.note)
        lines << QStringLiteral("✎ ") + cutWithEllipsis(*pin.note);
    if (pin.windowOwner && !pin.windowOwner->isEmpty()) {
        QString line = QStringLiteral("win: ") + *pin.windowOwner;
        // The title is cut to 24 graphemes without an ellipsis and appears only together with a
        // non-empty owner.
        if (pin.windowTitle && !pin.windowTitle->isEmpty())
            line += QStringLiteral(" · ") + firstGraphemes(*pin.windowTitle, kTitleGraphemes);
        lines << line;
    }
    // Shown only when the session application differs from the window owner; a missing owner
    // compares as an empty string.
    if (sessionAppName && *sessionAppName != pin.windowOwner.value_or(QString()))
        lines << QStringLiteral("app: ") + *sessionAppName;
    if (!pin.ocrNearby.isEmpty()) {
        // Only the text before the first separator is kept, then cut like a note.
        const qsizetype bar = pin.ocrNearby.indexOf(QStringLiteral(" | "));
        lines << QStringLiteral("ocr: ") + cutWithEllipsis(bar < 0 ? pin.ocrNearby : pin.ocrNearby.left(bar));
    }
    return lines;
}
