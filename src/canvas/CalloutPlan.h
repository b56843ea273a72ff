#pragma once
#include "canvas/CalloutLayout.h"
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class CanvasModel;

// One callout of a pin, placed: in pixels for the search, in view points for drawing.
struct PlacedCallout {
    LayoutPlaced placed;
    QRectF viewRect;
};

// A pin's callouts for one drawing pass.
struct PinCallouts {
    int index = -1;         // the pin's index in items
    int pinId = 0;
    QPointF centre;         // the pin in view points
    QString header;
    QStringList lines;      // the sign's lines; empty: no sign
    QList<PlacedCallout> callouts;   // header first, then the sign when there is one
    // Everything the pin draws with its callouts and leaders, in view points.
    QRectF paintRect() const;
};

// Every pin's callouts, placed in items order against the pin squares and the callouts placed before them.
struct CalloutPlan {
    QList<PinCallouts> pins;
    QList<LayoutRect> obstacles;   // the pin squares and every placed callout, as the pass ends
    const PinCallouts* forIndex(int index) const;
};

// Places the callouts of every pin of the canvas. Placing all of them, and not only those of the pins a
// partial redraw reaches, keeps each callout where the last full pass put it, so that a partial redraw
// never paints a piece of a callout in a different place. appName is the session's target application.
CalloutPlan planCallouts(const CanvasModel& model, const std::optional<QString>& appName);

// The view rectangle of a pixel box (origin at its rounded bottom-left corner).
QRectF viewRectFromPx(const CanvasModel& model, double x, double y, double w, double h);
