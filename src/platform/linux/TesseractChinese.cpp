/*
 * Decides which Latin-read lines are worth reading again with the Chinese model, and whether that
 * reading replaces them.
 */
#include "platform/linux/TesseractChinese.h"

bool hasHan(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        // These ranges are CJK Unified Ideographs, Extension A, Extensions B to F, and
        // Compatibility Ideographs. toUcs4 joins surrogate pairs, so characters past 0xFFFF are
        // tested whole.
        if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2EBEF) ||
            (c >= 0xF900 && c <= 0xFAFF))
            return true;
    }
    return false;
}

bool mayBeChinese(const TessLine& latin)
{
    if (latin.words == 0 || latin.box.height() < kChineseMinHeight)
        return false;
    // Either a weak line or one weak word is enough.
    return latin.confidence < kChineseRetryLine || latin.weakestWord < kChineseRetryWord;
}

bool preferChinese(const TessLine& latin, const TessLine& chinese)
{
    // An empty reading holds no Han and never wins.
    return hasHan(chinese.text) && chinese.confidence > latin.confidence;
}
