/*
 * Rate-limits repeated log lines per distinct text. admit records each line's first sighting, lets
 * through perWindow copies in all and counts the rest. expire runs from admit at most once a
 * second, or at once when the table is full. It removes lines whose window has ended and yields a
 * summary for each that had copies held back.
 */
#include "core/LogRepeatLimiter.h"

namespace {
// Distinct lines remembered at once; a flood of ever-different lines is not held in memory.
constexpr qsizetype kMaxRemembered = 512;
}

LogRepeatLimiter::LogRepeatLimiter(int perWindow, std::chrono::seconds window)
    : perWindow_(perWindow), window_(window)
{
}

QString LogRepeatLimiter::summary(const QString& line, int held) const
{
    return QStringLiteral("%1 (%2 more like this in %3 s)").arg(line).arg(held).arg(window_.count());
}

void LogRepeatLimiter::expire(Clock::time_point now, QStringList* out)
{
    for (auto it = seen_.begin(); it != seen_.end();) {
        // The window runs from a line's first sighting, not its latest one; a line still repeating
        // after the window starts a new window with its next copy.
        if (now - it->since < window_) {
            ++it;
            continue;
        }
        if (it->held > 0)
            out->append(summary(it.key(), it->held));
        it = seen_.erase(it);
    }
    lastSweep_ = now;
}

QStringList LogRepeatLimiter::admit(const QString& line, Clock::time_point now)
{
    QStringList out;
    // A full table forces a sweep, even within the same second.
    if (now - lastSweep_ >= std::chrono::seconds(1) || seen_.size() >= kMaxRemembered)
        expire(now, &out);
    auto it = seen_.find(line);
    if (it == seen_.end()) {
        // When the table is still full after the sweep, a new line is written but not remembered,
        // so its repeats are not limited.
        if (seen_.size() < kMaxRemembered)
            seen_.insert(line, Seen{now, 1, 0});
        out.append(line);
        return out;
    }
    // With the default of 5, the first copy and four more are written, and the sixth copy onward
    // only raises held.
    if (it->written < perWindow_) {
        ++it->written;
        out.append(line);
    } else {
        ++it->held;
    }
    return out;
}
