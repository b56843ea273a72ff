#pragma once
#include "core/ArrowRecord.h"
#include "core/BoxRecord.h"
#include "core/PinRecord.h"
#include "core/TextRecord.h"
#include <variant>

// One mark on the canvas: exactly one of the four kinds, carrying its record by value.
using ActionItem = std::variant<PinRecord, ArrowRecord, BoxRecord, TextRecord>;

inline int actionItemId(const ActionItem& item)
{
    return std::visit([](const auto& r) { return r.id; }, item);
}
