#pragma once
#include "core/ActionItem.h"
#include <QList>

// The number in a pin's disc: its 1-based ordinal among the pins (other marks do not count); the id itself
// when no pin has that id.
int pinNumber(const QList<ActionItem>& items, int pinId);
