#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// The review's rules that need no window: reading the round summaries, naming pins, the pin cursor, the diff's
// colouring and cap, the crop rectangle, the send-back text and the file a pin may open.

// Every round summary of the run folder, in round order; a later round's entry replaces an earlier one's.
QMap<QString, QJsonObject> mergedPinRows(const QString& runFolder);
// The key of a round summary's pin entry: a non-empty text, or a number's decimal text; none otherwise.
std::optional<QString> summaryPinKey(const QJsonValue& id);
// Whether round n's summary says the round was undone.
bool roundReverted(const QString& roundFolder);

QString pinIdString(const QJsonObject& pin, int index);
QString pinCaption(const QJsonObject& pin, int index, qint64 round, int pinCount);
QStringList stringList(const QJsonValue& value);

bool pinConfirmed(const QJsonValue& pin);
// The first pin not confirmed; 0 when all are.
int firstOpenPin(const QJsonArray& pins);
// After confirming at the cursor: the first open pin after it, else the first open one from the start.
std::optional<int> nextOpenPin(const QJsonArray& pins, int cursor);

// The verdict shown for a summary entry.
struct Verdict {
    enum Tone { Fixed, NotFixed, Unsure };
    QString text;
    Tone tone = Unsure;
};
Verdict verdictFor(const QJsonObject& row, bool reverted);
QString summaryText(const QJsonObject& row);

// One diff line and how it is coloured.
struct DiffLine {
    enum Kind { Plain, Added, Removed };
    QString text;   // with its line feed
    Kind kind = Plain;
};
// Diffs beyond this many lines are cut (with a last line saying so): the view stays quick on huge rounds.
inline constexpr int diffLineCap = 2000;
QList<DiffLine> coloredDiffLines(const QString& diff, int cap = diffLineCap);

// The pixel rectangle shown around a pin; none when less than two pixels remain inside the image.
std::optional<QRect> cropRect(int width, int height, int x, int y);

// "pin <id>: <remark>", or the default request when the remark is empty. The remark is kept as typed.
QString sendBackFeedback(const QString& pinId, const QString& remark);
// The round limit: sending back at this round or later stops the run.
inline constexpr qint64 lastRound = 3;

// The first changed file as a path to open: a regular, non-executable file inside the project folder once
// links are resolved, not a desktop entry. None otherwise.
std::optional<QString> changedFileToOpen(const QString& folder, const QStringList& files);
