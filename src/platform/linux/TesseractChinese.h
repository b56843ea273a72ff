#pragma once
#include "platform/linux/TesseractEngine.h"

// Chinese costs about twice the time of English and Vietnamese when read everywhere, and most screens hold
// none. So the page is read with the Latin models first, and only the lines that look like Han script there
// are read again with the Chinese model. Han script read with Latin models comes out as words of very low
// confidence (pure Chinese lines score near 0, a Chinese word in a Latin line drags that word below 60), which
// the page's real Latin words seldom do.
constexpr float kChineseRetryLine = 70;      // whole-line confidence below this ...
constexpr float kChineseRetryWord = 65;      // ... or one word below this
constexpr int kChineseMinHeight = 8;         // smaller lines are specks, not readable Han characters
bool mayBeChinese(const TessLine& latinReading);
// Whether the Chinese reading of a line replaces the Latin one.
bool preferChinese(const TessLine& latinReading, const TessLine& chineseReading);
// Whether text holds a Han character.
bool hasHan(const QString& text);
