#pragma once
#include "canvas/CalloutPlan.h"
#include <QList>
#include <QRectF>

class CanvasModel;

// What a change of the marks must repaint beyond the marks' own rectangles, in view points: every pin square
// and callout whose place differs between the last painted pass (its obstacles, in pixels) and now, at the
// old and the new place, together with all callouts of a pin that moved (their leaders start at the pin).
// On the see-through overlay anything left out would stay on screen as a stale piece.
QRectF calloutChangeRect(const CanvasModel& model, const QList<QRectF>& paintedObstacles, const CalloutPlan& now);

// The rectangle a partial redraw of viewRect has to cover: viewRect grown by the callout changes since the
// canvas was last painted.
QRectF redrawRectWithCallouts(const CanvasModel& model, const QRectF& viewRect);
