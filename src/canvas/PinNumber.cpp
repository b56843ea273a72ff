/*
 * Walks the marks in order, counting only pins, and returns the count on reaching pinId, or pinId
 * when no pin matches.
 */
#include "canvas/PinNumber.h"

int pinNumber(const QList<ActionItem>& items, int pinId)
{
    int count = 0;
    for (const ActionItem& item : items) {
        if (const auto* pin = std::get_if<PinRecord>(&item)) {
            ++count;
            if (pin->id == pinId)
                return count;
        }
    }
    return pinId;
}
