#pragma once
#include "platform/Displays.h"
#include <QSizeF>

// The display a capture is taken of: the one with the requested id, else the first whose size in points is
// within 2 points (exclusive) of the wanted size, else the first one. None when there are no displays.
std::optional<DisplayInfo> chooseDisplay(const QList<DisplayInfo>& displays, quint32 displayId, QSizeF wanted);
