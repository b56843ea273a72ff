#pragma once
#include "platform/Displays.h"
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <optional>

// Where a pin is now and what is around it, shared by the autofix review and pin verification.

// The screen under the pointer, else the first screen; none when there is no screen.
std::optional<DisplayInfo> screenUnderPointer();
// The pin's place in a capture of that screen: on its window where that window is now, else its pixel place
// from the note.
QPoint pinPointNow(const QJsonObject& pin, const DisplayInfo& screen);
// The pixels around a point (the review's crop rectangle), or the whole image when too little of it lies
// inside. A null image stays null.
QImage cropAround(const QImage& image, QPoint at);
