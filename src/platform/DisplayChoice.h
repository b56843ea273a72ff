#pragma once
#include "platform/Displays.h"
#include <QList>
#include <QSize>
#include <QSizeF>
#include <optional>

// Which display a capture takes: the one with the requested id, else the first whose size differs from the
// wanted size by less than 2 points each way, else the first one. None only when there is no display.
// The controller picks by this rule and the capture finds the same display again by it.
std::optional<DisplayInfo> chooseCaptureDisplay(const QList<DisplayInfo>& displays, quint32 displayId, QSizeF wanted);

// The image size a capture asks for: the wanted size in points times pixels per point, halves away from zero.
// None when either side is not a positive, representable size.
std::optional<QSize> capturePixelSize(QSizeF wanted, double pixelsPerPoint);
