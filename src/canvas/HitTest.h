#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

class CanvasModel;

// Which mark, or which handle of the selected mark, lies under a view point (origin bottom left).

// Distance from p to the segment a-b, the projection clamped to the segment; a degenerate segment (squared
// length below 0.01) counts as its start point.
double segmentDistance(QPointF p, QPointF a, QPointF b);

// A box's or text label's rectangle in view points.
QRectF markViewRect(const CanvasModel& model, int x, int y, int w, int h);

// The handle of the mark at index within 12 points of p: "start"/"end" for arrows, "nw", "ne", "sw", "se"
// for boxes and text labels (first match in that order); none for pins and for an index outside the marks.
std::optional<QString> handleAt(const CanvasModel& model, int index, QPointF p);

// The newest mark under p: a pin within 22 points of its centre, an arrow within its width + 6 of its line, a
// box within 6 outside its rectangle, a text label within 4.
std::optional<int> hitTest(const CanvasModel& model, QPointF p);
