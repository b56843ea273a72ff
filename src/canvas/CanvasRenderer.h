#pragma once
#include "canvas/CanvasFrame.h"
#include <QDateTime>
#include <QRectF>
#include <QRegion>

class CanvasModel;
class QPainter;
class StepImageCache;

// Paints a frame. The painter works in the widget's coordinates (origin top left, the canvas's bounds in
// logical pixels); view points are flipped here and nowhere else. With a cache, pin glyphs, header bubbles
// and signs are blended from pictures kept between passes (the same pixels, far cheaper than shaping and
// filling them again); without one every step is painted directly.
void paintFrame(QPainter& painter, const CanvasFrame& frame, StepImageCache* cache);

// The canvas's whole drawing pass for a redraw of dirtyRect (view points): builds the frame, refreshes the
// canvas's callout obstacles and paints. Where the painter allows, the canvas's kept picture is brought up to
// date and blended (FrameTiles). Returns the widget area whose pixels changed since the last pass; outside
// dirtyRect that area is still to be shown.
QRegion drawCanvas(CanvasModel& model, QPainter& painter, const QRectF& dirtyRect,
                const QDateTime& now = QDateTime::currentDateTime());

// Widget rectangle (origin top left) <-> view rectangle (origin bottom left) for a canvas of height h.
QRectF widgetToViewRect(const QRectF& r, double h);
QRectF viewToWidgetRect(const QRectF& r, double h);
