#pragma once
#include <QPointF>
#include <QSize>
#include <QSizeF>

// Where the floating note editor goes and how big a new text label is; no widgets here.
namespace noteEditor {
constexpr double kWidth = 280;
constexpr double kHeight = 34;

// The editor's bottom-left corner in view points (origin bottom left) for a mark at p on a canvas of the given
// size: 14 points right of p with its top edge level with p, at least 8 points inside the left, right and top
// edges and its bottom edge at least 96 points above the canvas's bottom; on a canvas too small for all of
// that, the right and top limits win.
QPointF origin(QSizeF canvas, QPointF p);

// A new text label's size in pixels: 9 points a character plus 16, between 48 and 320 points wide, 26 points
// high, scaled and rounded half away from zero.
QSize labelSizePx(int characters, double scale, double scaleY);
} // namespace noteEditor
