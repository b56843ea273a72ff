#pragma once
#include "canvas/CanvasFrame.h"
#include <QDateTime>
#include <QRectF>

class CanvasModel;
class QPainter;

// Paints a frame. The painter works in the widget's coordinates (origin top left, the canvas's bounds in
// logical pixels); view points are flipped here and nowhere else.
void paintFrame(QPainter& painter, const CanvasFrame& frame);

// The canvas's whole drawing pass for a redraw of dirtyRect (view points): builds the frame, refreshes the
// canvas's callout obstacles and paints.
void drawCanvas(CanvasModel& model, QPainter& painter, const QRectF& dirtyRect,
                const QDateTime& now = QDateTime::currentDateTime());

// Widget rectangle (origin top left) <-> view rectangle (origin bottom left) for a canvas of height h.
QRectF widgetToViewRect(const QRectF& r, double h);
QRectF viewToWidgetRect(const QRectF& r, double h);
