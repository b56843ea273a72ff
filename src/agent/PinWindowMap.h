#pragma once
#include "platform/WindowList.h"
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <optional>

// Where a pin is now, in pixels of a capture of the screen: its place as fractions of its window ("window_nx",
// "window_ny"), applied to the first window (front to back) on that screen with the same owner and title.
// None when the pin has no window data or no such window is on the screen.
std::optional<QPoint> pinOnCurrentWindow(const QJsonObject& pin, const QRectF& screenFrame, double scale,
                                         const QList<WindowEntry>& windows);
