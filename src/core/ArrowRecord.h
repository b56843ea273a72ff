#pragma once
#include <QString>

// An arrow; the head is at the end point. Screenshot pixels.
struct ArrowRecord {
    int id = 0;
    int fromX = 0;
    int fromY = 0;
    int toX = 0;
    int toY = 0;
    QString color;
    int width = 0;
};
