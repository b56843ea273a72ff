/*
 * Runs delayed tasks on a single thread that sleeps until the earliest due time in a multimap
 * keyed by that time. runAfter inserts a task and wakes the thread. Once stopping is set, waiting
 * tasks run at once, and the destructor joins the thread after the queue is empty.
 */
#include "bridge/DelayedRunner.h"

// thread_ is declared last, so the mutex, condition variable and map already exist when the loop
// starts.
DelayedRunner::DelayedRunner()
    : thread_([this] { loop(); })
{
}

DelayedRunner::~DelayedRunner()
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DelayedRunner::runAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        tasks_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    wake_.notify_all();
}

void DelayedRunner::loop()
{
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
        if (tasks_.empty()) {
            if (stopping_)
                return;
            wake_.wait(guard);
            continue;
        }
        auto first = tasks_.begin();
        // The loop checks again after each wait, because a wake-up can come from a newly added
        // task that is due earlier, or from stopping.
        if (!stopping_ && std::chrono::steady_clock::now() < first->first) {
            wake_.wait_until(guard, first->first);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        // The lock is released while the task runs, so a task may call runAfter without
        // deadlocking. Tasks with equal due times run in the order they were added, since the
        // multimap keeps insertion order for equal keys.
        guard.unlock();
        task();
        guard.lock();
    }
}
