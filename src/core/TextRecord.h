#pragma once
#include <QString>

// A text label; its box in screenshot pixels.
struct TextRecord {
    int id = 0;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    QString text;
    QString color;
};
