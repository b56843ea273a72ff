#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Setting one pin's "status" (and the keys of alsoSet) in a session note, leaving everything else as it is.
struct PinStatusWrite {
    std::optional<QJsonArray> pins;   // the rewritten list; none when the note was unusable or the index wrong
    bool written = false;             // the file now holds it (replaced atomically)
};
PinStatusWrite rewritePinStatus(const QString& noteFile, int index, const QString& status,
                                const QJsonObject& alsoSet = {});
