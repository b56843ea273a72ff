/*
 * Supplies the canvas fonts, each derived from the system general font at a fixed pixel size, and
 * a cache of text widths. TextWidths objects built for the same font key share one static hash for
 * that key, so widths measured in one pass are found in the next. The hash is emptied only when it
 * is found oversized as a TextWidths is built.
 */
#include "canvas/CanvasFonts.h"
#include <QFontDatabase>
#include <QFontMetricsF>

namespace {

QFont generalFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

bool digitsShareAdvance(const QFont& font)
{
    const QFontMetricsF m(font);
    const double first = m.horizontalAdvance(QLatin1Char('0'));
    // Compares the advances of 1 to 9 with that of 0 within 0.01, so tiny rounding differences
    // still count as equal.
    for (char d = '1'; d <= '9'; ++d)
        if (qAbs(m.horizontalAdvance(QLatin1Char(d)) - first) > 0.01)
            return false;
    return true;
}

} // namespace

QFont labelFont() { return generalFont(13, QFont::Medium); }
QFont pinNumberFont() { return generalFont(11, QFont::Bold); }
QFont pillFont() { return generalFont(13, QFont::Medium); }
QFont bannerFont() { return generalFont(12, QFont::Medium); }
QFont signFont() { return generalFont(12, QFont::Normal); }

QFont headerFont()
{
    // Which font answers is a property of the installed fonts, so it is settled once.
    static const bool generalIsTabular = digitsShareAdvance(generalFont(12, QFont::Medium));
    if (generalIsTabular)
        return generalFont(12, QFont::Medium);
    // The fixed-pitch fallback keeps the same size of 12 and medium weight, so only the digit
    // widths differ from the general font.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    return f;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF m(font);
    // The width is the horizontal advance, not the ink bounds, and the height is the font's full
    // line height whatever the text.
    return QSizeF(m.horizontalAdvance(text), m.height());
}

namespace {

// Texts seen per font; emptied when it grows past this, which a session's pins never come near.
constexpr qsizetype kRememberedWidths = 8192;

} // namespace

// Fonts with equal QFont::key() share one width table; the line height is measured once here.
TextWidths::TextWidths(const QFont& f) : font(f), key(f.key()), lineHeight(QFontMetricsF(f).height())
{
    static QHash<QString, QHash<QString, double>> byFont;
    widths = &byFont[key];
    // The size check runs only here, so a table may pass the limit during a pass and is cleared
    // when the next TextWidths for that font is built.
    if (widths->size() > kRememberedWidths)
        widths->clear();
}

double TextWidths::advance(const QString& text)
{
    const auto it = widths->constFind(text);
    if (it != widths->constEnd())
        return *it;
    // A miss shapes the text once and stores the result; later lookups of the same text return the
    // stored value.
    const double w = QFontMetricsF(font).horizontalAdvance(text);
    widths->insert(text, w);
    return w;
}
