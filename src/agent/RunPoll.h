#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

// The status file as one JSON object; none when it is missing, unreadable, not JSON, not an object or empty.
std::optional<QJsonObject> readRunStatus(const QString& path);

// What one poll of a watched round decides, computed from the status file alone.
struct PollOutcome {
    enum Kind { Ignore, Running, Failed, Done };
    Kind kind = Ignore;
    QString rowText;                 // the run row while running; empty: the state's default
    QString title;                   // the notification of a final state
    QString body;
    std::optional<qint64> round;     // a final state's round, when the file gives one
    std::optional<QString> folder;   // a final state's project folder, when the file gives one
    bool operator==(const PollOutcome&) const = default;
};

struct PollInput {
    std::optional<QJsonObject> status;
    QString session;
    qint64 launchedRound = 1;   // the round this program started last
    bool processGone = false;   // the tool's process has ended and its end was already polled once
};

// A final status of a round below the one launched is left over from before: the round still runs. A status
// that still says "running" (or nothing) after the process has ended and been polled once is a failure.
PollOutcome pollOutcome(const PollInput& in);

// "自动修复:进行中 第<n>轮", or without the round when it is below 1.
QString runningRowText(qint64 round);
