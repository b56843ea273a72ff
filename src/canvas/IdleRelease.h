#pragma once
#include <QObject>
#include <QtGlobal>
#include <functional>

// Lets a drawing cache give its memory back once no drawing pass has come for a while, so the resident
// program stays small between sessions. Main thread only.
class IdleRelease {
public:
    explicit IdleRelease(std::function<void()> release, int idleMs = 20000);
    IdleRelease(const IdleRelease&) = delete;
    IdleRelease& operator=(const IdleRelease&) = delete;

    // Called at every pass; the release comes idleMs after the last one.
    void notePass();

private:
    void schedule();

    std::function<void()> release_;
    int idleMs_;
    QObject guard_;   // pending timers end with their owner
    quint64 passes_ = 0;
    bool scheduled_ = false;
};
