#pragma once
#include "canvas/CalloutPlan.h"
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class CanvasModel;

// One drawing step of a frame. Geometry is in view points (origin bottom left); the painter flips it.
struct DrawStep {
    enum class Kind {
        Background,    // rect: the whole bounds
        Dim,           // darkening outside the hole `rect` (rounded, radius 8)
        Arrow,         // a -> b, color, width
        Box,           // rect, color, width, shape "rect" or "ellipse"
        Spotlight,     // rect, color, width: the outline only
        TextLabel,     // rect, color, text
        PinGlyph,      // a: centre, text: the number
        Selection,     // rect: outline ("oval" for pins), shape: "dashed", "solid" or "oval"; handles
        Leader,        // a -> b
        Bubble,        // rect, text
        Sign,          // rect, lines
        Crosshair,     // a: centre
        MessagePill,   // rect, text
        Banner,        // rect, text
    };
    Kind kind = Kind::Background;
    int index = -1;       // the mark's index in items; -1 for the rubber band and everything not a mark
    QPointF a;
    QPointF b;
    QRectF rect;
    QColor color;
    double width = 0;
    QString shape;
    QString text;
    QStringList lines;
    QList<QPointF> handles;
};

struct CanvasFrame {
    QSizeF bounds;
    std::optional<QImage> background;
    QList<DrawStep> steps;
    CalloutPlan callouts;
};

// The frame for a redraw of dirtyRect (view points) at time now, in painting order: background, rubber band,
// darkening of the first spotlight, the marks in creation order each followed by its selection, the hover
// crosshair, the message pill and the notice banner.
CanvasFrame buildFrame(const CanvasModel& model, const QRectF& dirtyRect, const QDateTime& now,
                       const std::optional<QString>& appName);
