#pragma once
#include <QImage>

// Screen images before recognition: grey, with dark regions (sidebars, terminals, dark buttons) turned light
// on dark into dark on light, tile by tile. The engine reads dark panels as pictures otherwise, and its own
// inversion is slower and finds less.
struct TessPrepOptions {
    int tile = 16;             // tile edge in pixels
    int darkTile = 128;        // a tile darker than this on average is inverted ...
    int darkNeighbourhood = 140;   // ... when its 3 x 3 tile neighbourhood is darker than this too
    int minContrast = 80;      // tiles with less between ink and paper are not stretched; 0: no stretching
    int darkestGreyInk = 60;   // tiles whose ink is darker than this are black text already and stay
    int faintestInk = 170;     // ink lighter than this is not stretched all the way to black
};

// Tile size for an image: screens of Retina-like density get larger tiles.
TessPrepOptions tessPrepOptionsFor(QSize imageSize);

// An 8-bit grey copy of image with the dark tiles inverted and the contrast of grey text stretched.
QImage tessPrepare(const QImage& image, TessPrepOptions options);
