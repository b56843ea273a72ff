#pragma once
#include "platform/linux/TesseractEngine.h"
#include <QImage>

// Sparse-text layout drops a column of lone glyphs stacked at the start of lines (the "$" of shell prompts, list
// bullets) as if it were a ruling line, while it keeps the words beside them. After the page is read, the ink just
// left of each line that no line covers is read on its own and put in front of that line.

// For each line, the box of glyph-like ink left of it, within two line heights and on the line's rows, that no
// other line covers; a null rect where there is none. Ink reaching far above or below the line (a border, a
// divider) or much taller than the line (an icon) does not count. grey: the prepared page, dark text on light.
QList<QRect> strayInkBeside(const QImage& grey, const QList<TessLine>& lines);

// Puts a reading of the stray ink in front of line: separated by a space when the gap between them is as wide
// as a word space. Readings that are empty or too uncertain are left out; returns whether it was joined.
bool joinStrayInk(TessLine& line, const TessLine& ink);

constexpr float kStrayInkMinConfidence = 70;
