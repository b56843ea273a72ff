#pragma once
#include <QImage>
#include <QList>
#include <QRect>

// The screen is read in blocks: bands across the screen, each cut into its columns. A block's core rows belong
// to it alone. Where a band ends in a gap (rows alike across the screen, so no text crosses it) its blocks end
// there; where a band had to be cut without one, its blocks reach over the cut by up to three tiles, stopping
// early at a gap in their own columns, so that text on the cut is whole in at least one of them; a line is then
// kept only by the block whose core holds its centre.
struct TessBand {
    int coreTop = 0;
    int coreBottom = 0;   // exclusive
    int top = 0;          // with the reach over an unclean cut, clamped to the image
    int bottom = 0;       // exclusive
    int left = 0;
    int right = 0;        // exclusive
    bool ownsCentre(double cy) const { return cy >= coreTop && cy < coreBottom; }
    QRect rect() const { return QRect(left, top, right - left, bottom - top); }
};

// Bands are about kTessBandTiles tiles high: the cut between two falls in the longest run of at least half a
// tile of alike rows within a third of a band of where it would fall on the grid, else on the tile grid. A band
// is cut into columns at gaps of a tile or more; a column narrower than kTessNarrowTiles (a table's figures, an
// icon) stays with its neighbour. Everything about a band is decided on its own pixels: a change in one place
// leaves the other bands' blocks as they were, to be taken from the memo. Columns keep the engine from reading
// across the empty space between panels, which costs as much as text.
constexpr int kTessBandTiles = 16;
constexpr int kTessNarrowTiles = 4;

// The blocks of a screen image in 32-bit pixels, band by band from the top, columns from the left. Blocks in
// which every row is like the one above hold no text and are left out.
QList<TessBand> tessScreenBands(const QImage& image, int tile);
