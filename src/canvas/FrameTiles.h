#pragma once
#include "canvas/IdleRelease.h"
#include <memory>
#include "canvas/CanvasFrame.h"
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>

class QPainter;
class StepImageCache;

// Everything a drawing step can touch, in widget coordinates (origin top left, logical pixels) for a canvas of
// height h: its shapes grown by half their pens and a pixel of antialiasing, and the ink of its texts.
QRectF stepPaintBounds(const DrawStep& step, double h);

// The last painted frame, kept as a premultiplied picture cut into square tiles. A pass compares, tile by tile,
// the drawing steps that reach the tile with those of the last pass and paints only the tiles whose steps
// differ, so a repaint of a still or nearly still canvas blends one ready picture. Main thread only.
class FrameTiles {
public:
    // The canvas's tiles; the picture is given back once no pass has come for a while.
    static FrameTiles& shared();
    FrameTiles() = default;
    FrameTiles(const FrameTiles&) = delete;
    FrameTiles& operator=(const FrameTiles&) = delete;

    // Whether paint() can serve this painter: the canvas reached without a shift, a whole-number pixel
    // ratio, plain blending.
    static bool canServe(QPainter& painter);

    // Brings the picture up to date with frame and blends its part under dirty (widget coordinates) into
    // painter. Returns the area whose pixels changed since the last pass, in widget coordinates.
    QRegion paint(QPainter& painter, const CanvasFrame& frame, const QRect& dirty, StepImageCache* cache);
    void clear();

    const QImage& picture() const { return image; }

private:
    // A step's part in one tile: the step itself, or for the darkening around a spotlight, a plain dark
    // fill wherever the tile is clear of the hole.
    struct Entry {
        int step = -1;          // index into the pass's steps
        bool uniform = false;   // the darkening, where the tile is clear of its hole
    };
    void reset(const CanvasFrame& frame, double ratio);

    QImage image;
    QSizeF bounds;
    double ratio = 0;
    qint64 backgroundKey = 0;
    QString fontsKey;
    int tileSize = 64;   // logical pixels; 64 device pixels
    int columns = 0;
    int rows = 0;
    QList<DrawStep> steps;            // the last pass's steps
    QList<QList<Entry>> tileSteps;    // per tile, the steps that reach it, in order
    std::unique_ptr<IdleRelease> idle;   // the shared tiles only
};
