#pragma once
#include "core/ActionItem.h"
#include <QPointF>
#include <QString>

class CanvasModel;

// Move and resize of a mark, always computed from the mark as it was when the gesture began, so that the
// result depends only on where the pointer is now.

// m shifted by d view points: pixels round(d.x * scale), round(-d.y * scaleY) (halves away from zero). A pin's
// anchor offsets follow in points, y downwards.
ActionItem movedMark(const CanvasModel& model, const ActionItem& m, QPointF d);

// m with handle dragged to p. Arrows: "start" moves the start, any other handle the end. Boxes and text labels
// keep the corner opposite the handle; the rectangle never gets smaller than 4 points, nor 4 pixels when
// stored, and flips when dragged past the fixed corner. Pins are returned as they are.
ActionItem resizedMark(const CanvasModel& model, const ActionItem& m, const QString& handle, QPointF p);

// Whether a press at a and a release at b is a click (a pin) rather than a drag: the distance in points times
// the horizontal scale stays below 7.
bool isClickNotDrag(QPointF a, QPointF b, double scale);
