#pragma once
#include "core/PinRecord.h"
#include <QString>
#include <QStringList>
#include <optional>

// The header bubble: "⌗", the pin's record id, two spaces, its pixel position.
QString calloutHeaderText(const PinRecord& pin);

// The context sign's lines (note, window, application, recognised text), each only when it has something
// to say. sessionAppName is the session's target application; none when the canvas has no controller.
QStringList calloutSignLines(const PinRecord& pin, const std::optional<QString>& sessionAppName);
