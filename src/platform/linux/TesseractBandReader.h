#pragma once
#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractPool.h"
#include "platform/linux/TesseractPrep.h"
#include <QImage>
#include <atomic>

// What reading one band did, for the benchmark.
struct TessBandStats {
    int lines = 0;
    int chineseRetries = 0;
    int chineseKept = 0;
    int strayInk = 0;        // lines with a stray glyph beside them ...
    int strayInkKept = 0;    // ... and those that took its reading
    double prepareMs = 0, latinMs = 0, secondRoundMs = 0;   // the second round: Chinese and stray glyphs
    TessBandStats& operator+=(const TessBandStats& o);
};

// The pixels a block's reading depends on: the block and the two tiles around it on the image's tile grid that
// preparing it looks at.
QRect tessBandContext(const TessBand& band, int tile, QSize image);

// Reads one block of a screen image from the pixels of its context alone (tessBandContext), so that the same
// pixels always give the same lines, whichever engine reads them and whatever lies outside:
// prepared (grey, dark panels inverted), read with the Latin models in sparse-text layout, then lines that look
// like Han script read again with the Chinese model and stray glyphs beside lines read on their own. Keeps the
// lines whose centre lies in the block's core, in the coordinates of the whole image. Gives no lines when cancel
// is set meanwhile.
QList<TessLine> readTessBand(TesseractPool::Engines& engines, const QImage& image, const TessBand& band,
                             const TessPrepOptions& prep, const std::atomic<bool>* cancel, TessBandStats& stats);
