#pragma once
#include <QString>
#include <optional>

// A rectangle, ellipse or spotlight. Top-left corner and size in screenshot pixels; w and h never negative.
struct BoxRecord {
    int id = 0;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    QString color;
    int width = 0;
    QString shape;   // "rect", "ellipse" or "spotlight"
    std::optional<QString> note;
};
