#pragma once
#include "core/PinRecord.h"
#include "core/ScrollSample.h"

// Moves a scroll-anchored pin against the change of its area's bar values since the saved sample (values taken
// as points), marks a bar that reports only a 0 to 1 fraction, and saves the current values. An axis whose bar
// is missing from the current sample is left as it was, so a bar that hides for a moment does not make the pin
// jump when it shows again. True when the pin's position changed.
bool followScroll(PinRecord& pin, const ScrollSample& current, double scale, double scaleY);
