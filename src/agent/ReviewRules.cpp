/*
 * Rules behind the review of an agent run, kept free of widgets. They read each round's
 * summary.json under a run folder into per-pin rows, name and label pins, step through unconfirmed
 * pins, turn a row into a verdict and a diff into coloured lines, size a crop around a pin, and
 * pick a changed file that may be opened. Rows from later rounds override earlier ones, because
 * mergedPinRows reads the rounds in number order into one map keyed by pin id.
 */
#include "agent/ReviewRules.h"
#include "core/JsonCoerce.h"
#include "core/JsonFile.h"
#include "core/StrictInteger.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

// A string id keeps its text, and a numeric id becomes its integer text, so 3 and "3" share the
// key "3"; anything else has no key.
std::optional<QString> summaryPinKey(const QJsonValue& id)
{
    if (id.isString() && !id.toString().isEmpty())
        return id.toString();
    if (id.isDouble())
        return QString::number(jsonInt(id));
    return std::nullopt;
}

QMap<QString, QJsonObject> mergedPinRows(const QString& runFolder)
{
    QStringList names;
    for (const QString& name : QDir(runFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.startsWith(QStringLiteral("round-")))
            names << name;
    // Sorted by the number after "round-" rather than by name, so round-10 follows round-9; the
    // stable sort keeps listing order among equal numbers.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return jsonInt(QJsonValue(a.mid(6))) < jsonInt(QJsonValue(b.mid(6)));
    });
    QMap<QString, QJsonObject> rows;
    for (const QString& name : names) {
        const std::optional<QJsonObject> summary =
            readJsonObjectFile(runFolder + QLatin1Char('/') + name + QStringLiteral("/summary.json"));
        // A round with no readable summary, no pins list or any non-object pin is skipped as a
        // whole.
        if (!summary)
            continue;
        const QJsonValue pins = summary->value(QStringLiteral("pins"));
        if (!pins.isArray())
            continue;
        const QJsonArray list = pins.toArray();
        if (!std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isObject(); }))
            continue;
        for (const QJsonValue& entry : list) {
            const QJsonObject row = entry.toObject();
            // insert replaces an existing row, so a pin's row from a later round wins.
            if (const std::optional<QString> key = summaryPinKey(row.value(QStringLiteral("id"))))
                rows.insert(*key, row);
        }
    }
    return rows;
}

bool roundReverted(const QString& roundFolder)
{
    const std::optional<QJsonObject> summary = readJsonObjectFile(roundFolder + QStringLiteral("/summary.json"));
    // Only a JSON true counts; a missing file or a non-bool value means not reverted.
    return summary && summary->value(QStringLiteral("reverted")).toBool(false);
}

QString pinIdString(const QJsonObject& pin, int index)
{
    const QJsonValue id = pin.value(QStringLiteral("id"));
    // A non-numeric string id is used as written. An integer string goes on to jsonInt, and a zero
    // result falls back to index + 1.
    if (id.isString() && !id.toString().isEmpty() && !parseStrictInteger(id.toString()))
        return id.toString();
    if (const qint64 n = jsonInt(id))
        return QString::number(n);
    return QString::number(index + 1);
}

QString pinCaption(const QJsonObject& pin, int index, qint64 round, int pinCount)
{
    const QJsonValue id = pin.value(QStringLiteral("id"));
    QString shown;
    if (id.isString() && !id.toString().isEmpty())
        shown = id.toString();
    else if (const qint64 n = jsonInt(id))
        shown = QString::number(n);
    else
        shown = QString::number(index + 1);
    // Unlike pinIdString, any non-empty string id is shown as written. Round 2, index 0 of 3 pins
    // with id "a" names round 2, pin 1/3 and id a.
    return QStringLiteral("第 ") + QString::number(round) + QStringLiteral(" 轮 · 钉 ") + QString::number(index + 1) +
           QLatin1Char('/') + QString::number(pinCount) + QStringLiteral(" · id ") + shown;
}

QStringList stringList(const QJsonValue& value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    for (const QJsonValue& v : value.toArray())
        if (v.isString())
            out << v.toString();
    return out;
}

bool pinConfirmed(const QJsonValue& pin)
{
    const QJsonValue status = pin.toObject().value(QStringLiteral("status"));
    return status.isString() && status.toString() == QStringLiteral("confirmed");
}

// Returns 0 both when every pin is confirmed and when the list is empty.
int firstOpenPin(const QJsonArray& pins)
{
    for (int i = 0; i < pins.size(); ++i)
        if (!pinConfirmed(pins.at(i)))
            return i;
    return 0;
}

// Searches after cursor, then wraps from the start, which can land on cursor itself; none only
// when every pin is confirmed. With pins [open, confirmed, open] and cursor 2, the answer is 0.
std::optional<int> nextOpenPin(const QJsonArray& pins, int cursor)
{
    for (int i = cursor + 1; i < pins.size(); ++i)
        if (!pinConfirmed(pins.at(i)))
            return i;
    for (int i = 0; i < pins.size(); ++i)
        if (!pinConfirmed(pins.at(i)))
            return i;
    return std::nullopt;
}

Verdict verdictFor(const QJsonObject& row, bool reverted)
{
    const QJsonValue status = row.value(QStringLiteral("status"));
    // A missing or non-string status counts as unsure, like any unknown text.
    const QString s = status.isString() ? status.toString() : QStringLiteral("unsure");
    Verdict v;
    if (s == QStringLiteral("fixed"))
        v = {QStringLiteral("已改"), Verdict::Fixed};
    else if (s == QStringLiteral("not-fixed"))
        v = {QStringLiteral("未改"), Verdict::NotFixed};
    else
        v = {QStringLiteral("不确定"), Verdict::Unsure};
    if (reverted)
        v.text += QStringLiteral(" · 已撤回");
    return v;
}

QString summaryText(const QJsonObject& row)
{
    const QJsonValue s = row.value(QStringLiteral("summary_zh"));
    return s.isString() && !s.toString().isEmpty() ? s.toString() : QStringLiteral("没有中文说明");
}

QList<DiffLine> coloredDiffLines(const QString& diff, int cap)
{
    // An empty diff is replaced by a one-line notice, so the view always gets a line.
    const QString text = diff.isEmpty() ? QStringLiteral("这一轮没有代码差异。\n") : diff;
    const QStringList pieces = text.split(QLatin1Char('\n'));
    QList<DiffLine> lines;
    for (const QString& piece : pieces) {
        // Once cap lines are in, a notice naming cap is added and the rest is dropped. Text ending
        // in a newline also yields a last empty piece, shown as a blank line.
        if (lines.size() == cap) {
            lines.append({QStringLiteral("……差异太长，只显示前 %1 行。\n").arg(cap), DiffLine::Plain});
            break;
        }
        DiffLine line{piece + QLatin1Char('\n'), DiffLine::Plain};
        // Lines starting with '+' or '-' count as added or removed, except the "+++" and "---"
        // file headers.
        if (piece.startsWith(QLatin1Char('+')) && !piece.startsWith(QStringLiteral("+++")))
            line.kind = DiffLine::Added;
        else if (piece.startsWith(QLatin1Char('-')) && !piece.startsWith(QStringLiteral("---")))
            line.kind = DiffLine::Removed;
        lines.append(line);
    }
    return lines;
}

std::optional<QRect> cropRect(int width, int height, int x, int y)
{
    const QRect bounds(0, 0, width, height);
    // Takes a 480 by 320 box centred on the pin and clips it to the image. A pin at (100, 100) in
    // a 1000 by 800 image gives a 340 by 260 rect at the origin.
    const QRect r = QRect(x - 240, y - 160, 480, 320).intersected(bounds);
    // A clip one pixel or less wide or high, as with a pin far outside the image, gives none.
    if (r.width() <= 1 || r.height() <= 1)
        return std::nullopt;
    return r;
}

QString sendBackFeedback(const QString& pinId, const QString& remark)
{
    // An empty remark is replaced by a fixed request to look at the pin again.
    return QStringLiteral("pin ") + pinId + QStringLiteral(": ") +
           (remark.isEmpty() ? QStringLiteral("请再看这颗钉子") : remark);
}

std::optional<QString> changedFileToOpen(const QString& folder, const QStringList& files)
{
    // Only the first listed file is considered, and any ".." in its text stops it here.
    if (files.isEmpty() || folder.isEmpty() || files.first().contains(QStringLiteral("..")))
        return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo target(QDir(folder).filePath(files.first()));
    const QString resolved = target.canonicalFilePath();
    // Both paths are resolved through symlinks, and a missing file resolves to empty. The file
    // must lie strictly below the resolved folder; the added '/' stops a sibling such as "proj2"
    // passing for "proj".
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    const QFileInfo real(resolved);
    // Directories, anything not a regular file, executables and .desktop files are refused.
    if (!real.isFile() || real.isExecutable() || real.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return resolved;
}
