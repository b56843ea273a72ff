/*
 * Keeps at most one timer pending; when it fires, it releases only if the pass count is unchanged
 * since arming, otherwise it arms again.
 */
#include "canvas/IdleRelease.h"
#include <QTimer>

IdleRelease::IdleRelease(std::function<void()> release, int idleMs) : release_(std::move(release)), idleMs_(idleMs) {}

void IdleRelease::notePass()
{
    ++passes_;
    schedule();
}

void IdleRelease::schedule()
{
    if (scheduled_)
        return;
    scheduled_ = true;
    const quint64 seen = passes_;
    QTimer::singleShot(idleMs_, &guard_, [this, seen] {
        scheduled_ = false;
        if (passes_ == seen)
            release_();
        else
            schedule();
    });
}
