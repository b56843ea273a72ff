#pragma once
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>

// The canvas's fonts, sized in view points (logical pixels), all from the desktop's general font.
QFont labelFont();          // text labels: 13, medium
QFont pinNumberFont();      // number in a pin's disc: 11, bold
QFont pillFont();           // transient message: 13, medium
QFont bannerFont();         // notice banner: 12, medium
QFont signFont();           // context sign lines: 12
// Header bubble: 12, medium, with digits of equal width so that the position does not jitter while a pin
// moves. Qt has no font-feature switch for tabular digits here, so the general font is kept when its digits
// already share one advance and the desktop's fixed-pitch font is used otherwise.
QFont headerFont();

// Size a single line of text takes: its advance and the font's line height.
QSizeF textSize(const QFont& font, const QString& text);

// Advances of whole lines in one font, remembered between drawing passes: the callouts of every pin are
// measured on every pass, and shaping the same texts again is most of what placing them costs. Build one
// per pass and font; main thread only.
class TextWidths {
public:
    explicit TextWidths(const QFont& font);
    double advance(const QString& text);
    double height() const { return lineHeight; }
    const QString& fontKey() const { return key; }

private:
    QFont font;
    QString key;
    QHash<QString, double>* widths;
    double lineHeight;
};
