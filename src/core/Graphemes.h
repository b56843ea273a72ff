#pragma once
#include <QString>

// User-perceived characters: a flag or a letter with combining marks counts as one.
int graphemeCount(const QString& text);
// The first max graphemes of text; *wasCut (when given) tells whether anything was dropped.
QString firstGraphemes(const QString& text, int max, bool* wasCut = nullptr);
