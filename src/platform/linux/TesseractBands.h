#pragma once
#include <QList>

// Horizontal bands, one per engine: each band's core rows belong to it alone; it is cut out with an overlap
// above and below so that text on a cut is whole in at least one band, and a line is kept only by the band
// whose core holds its centre.
struct TessBand {
    int coreTop = 0;
    int coreBottom = 0;   // exclusive
    int top = 0;          // with the overlap, clamped to the image
    int bottom = 0;       // exclusive
    bool ownsCentre(double cy) const { return cy >= coreTop && cy < coreBottom; }
};

// At most `count` bands over `height` rows; fewer when bands would be shorter than minCore rows.
QList<TessBand> tessBands(int height, int count, int overlap, int minCore = 200);
