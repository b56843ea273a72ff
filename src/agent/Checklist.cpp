/*
 * Turns a note's JSON into checklist text, pins first and then annotations, each rendered by the
 * same line builder; array entries that are not objects are skipped. Pins and annotations use
 * different key names for the same fields, so each loop passes its own type key and text.
 */
#include "agent/Checklist.h"
#include "core/JsonCoerce.h"
#include <QJsonArray>

namespace {

// A value that is not a string, such as a number, gives the fallback rather than Qt's converted
// text.
QString textOr(const QJsonObject& o, const QString& key, const QString& fallback)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

QString location(const QJsonObject& o)
{
    const QJsonObject source = o.value(QStringLiteral("source")).toObject();
    const QString file = textOr(source, QStringLiteral("file"), QString());
    if (file.isEmpty())
        return {};
    const qint64 line = jsonInt(source.value(QStringLiteral("line")));
    // A line that reads as 0 is shown as 1, so a source with file "a.cpp" and no usable line gives
    // " (a.cpp:1)"; a source with no file adds nothing.
    return QStringLiteral(" (") + file + u':' + QString::number(line == 0 ? 1 : line) + u')';
}

QString line(const QJsonObject& o, const QString& typeKey, const QString& text)
{
    const bool done = o.value(QStringLiteral("status")).toString() == QStringLiteral("confirmed");
    QString flat = text;
    // Line feeds are flattened so that one entry stays one Markdown list line.
    flat.replace(u'\n', u' ');
    return QStringLiteral("- [") + (done ? u'x' : u' ') + QStringLiteral("] ")
           + textOr(o, typeKey, QStringLiteral("bug")) + QStringLiteral(": ") + flat + location(o);
}

} // namespace

QString checklistText(const QJsonObject& note)
{
    QStringList lines{QStringLiteral("# Quillfen checklist"), QString()};
    for (const QJsonValue& v : note.value(QStringLiteral("pins")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject pin = v.toObject();
        // The text falls back from the pin's "note" to its "ocr_nearby" text, then to the word
        // "pin".
        const QString text = textOr(pin, QStringLiteral("note"), textOr(pin, QStringLiteral("ocr_nearby"), QStringLiteral("pin")));
        lines << line(pin, QStringLiteral("pin_type"), text);
    }
    for (const QJsonValue& v : note.value(QStringLiteral("annotations")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject a = v.toObject();
        // Annotations use camelCase keys, so the type comes from "pinType" and the text from
        // "comment".
        lines << line(a, QStringLiteral("pinType"), textOr(a, QStringLiteral("comment"), QStringLiteral("pin")));
    }
    return lines.join(u'\n') + u'\n';
}
