#pragma once
#include "app/RedactRules.h"
#include "core/OcrTextItem.h"
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>

// Side of a mosaic cell in pixels.
constexpr int kMosaicCell = 14;

// The boxes (screenshot pixels, top-left origin) over recognised texts that a rule changes: centred on the
// text, its size where that is above 4 pixels, else 80 across and 22 down.
QList<QRectF> textRedactionBoxes(const QList<OcrTextItem>& items, QList<RedactRule>& regs);

// The whole pixels a box covers, clipped to the image; empty when 2 pixels or less remain in either direction.
QRect mosaicArea(const QRectF& box, const QSize& image);

// The image with every box turned into a mosaic of about 14 x 14 pixel cells. Each cell takes the mean colour
// of the pixels it covers in the untouched input, so overlapping boxes never sample each other's cells.
QImage pixelate(const QImage& image, const QList<QRectF>& rects);
