#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>

// Keeps a line that repeats from flooding the log: within one window the same line is written a few times,
// the rest are counted and summed up in one line once the window has passed.
class LogRepeatLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogRepeatLimiter(int perWindow = 5, std::chrono::seconds window = std::chrono::seconds(60));

    // The lines to write now for `line` logged at `now`: summaries of lines whose window has ended, then the
    // line itself unless it is over its allowance.
    QStringList admit(const QString& line, Clock::time_point now);

private:
    struct Seen {
        Clock::time_point since;
        int written = 0;
        int held = 0;
    };
    QString summary(const QString& line, int held) const;
    void expire(Clock::time_point now, QStringList* out);

    const int perWindow_;
    const std::chrono::seconds window_;
    QHash<QString, Seen> seen_;
    Clock::time_point lastSweep_{};
};
