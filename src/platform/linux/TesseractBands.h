#pragma once
#include <QList>

// Horizontal bands: each band's core rows belong to it alone; it is cut out with an overlap above and below so
// that text on a cut is whole in at least one band, and a line is kept only by the band whose core holds its
// centre.
struct TessBand {
    int coreTop = 0;
    int coreBottom = 0;   // exclusive
    int top = 0;          // with the overlap, clamped to the image
    int bottom = 0;       // exclusive
    bool ownsCentre(double cy) const { return cy >= coreTop && cy < coreBottom; }
};

// The bands a screen image of `height` rows is read in by `workers` engines: a whole multiple of the engines,
// each about kTessBandTiles tiles high (fewer bands on short images), with edges on the tile grid so that a band prepared on its own sees the
// tiles the whole image has, and an overlap of three tiles. Small bands let a later image whose pixels changed in
// one place be read again only there; each band's overlap is read twice, which is their cost.
constexpr int kTessBandTiles = 17;
constexpr int kTessMinBandTiles = 12;
QList<TessBand> tessScreenBands(int height, int workers, int tile);
