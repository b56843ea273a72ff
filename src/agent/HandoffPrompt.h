#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// The built-in rules, used when neither the project nor the home folder has a handoff-rules.md with text.
extern const QString defaultHandoffRules;
// The longest note, in user-perceived characters, that goes into a prompt whole.
inline constexpr int handoffNoteLimit = 12000;

// The rules text, never empty: the project's handoff-rules.md, else the home folder's, else the built-in one.
QString handoffRules();
// The rules, a fixed instruction and the note between the two fences; the note is cut past the limit.
QString handoffPrompt(const QString& note);
// The prompt for the note's bytes (not UTF-8: an empty data section) put on the clipboard as plain text.
void copyPrompt(const QByteArray& noteBytes);
// Any other text for the user to paste (the checklist), through the same clipboard.
void copyPlainText(const QString& text);

// Where copyPrompt puts its text. Tests install a recorder; an empty function restores the system clipboard.
using PromptClipboard = std::function<void(const QString& text)>;
void setPromptClipboard(PromptClipboard clipboard);
