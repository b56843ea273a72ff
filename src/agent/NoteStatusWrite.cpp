/*
 * Reads the note, patches one pin object in its "pins" list and writes the whole note back
 * atomically. Each unusable case (unreadable note, no list, a non-object pin, a bad index) returns
 * the default result with no pins and written false, leaving the file untouched.
 */
#include "agent/NoteStatusWrite.h"
#include "core/JsonFile.h"
#include <algorithm>

PinStatusWrite rewritePinStatus(const QString& noteFile, int index, const QString& status, const QJsonObject& alsoSet)
{
    PinStatusWrite result;
    std::optional<QJsonObject> note = readJsonObjectFile(noteFile);
    if (!note)
        return result;
    const QJsonValue pinsValue = note->value(QStringLiteral("pins"));
    if (!pinsValue.isArray())
        return result;
    QJsonArray pins = pinsValue.toArray();
    if (!std::all_of(pins.begin(), pins.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return result;
    if (index < 0 || index >= pins.size())
        return result;
    QJsonObject pin = pins.at(index).toObject();
    // Keys from alsoSet go in first, so a "status" key in alsoSet is overwritten by status.
    for (auto it = alsoSet.begin(); it != alsoSet.end(); ++it)
        pin.insert(it.key(), it.value());
    pin.insert(QStringLiteral("status"), status);
    pins.replace(index, pin);
    note->insert(QStringLiteral("pins"), pins);
    // pins is set even when the write fails, so callers must check written before trusting the
    // file.
    result.pins = pins;
    result.written = writeJsonFileAtomic(noteFile, *note);
    return result;
}
