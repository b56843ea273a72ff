#pragma once
#include <QString>

// One recognised line of text; centre and size of its box in screenshot pixels.
struct OcrTextItem {
    QString text;
    double cx = 0;
    double cy = 0;
    double w = 0;
    double h = 0;
};
