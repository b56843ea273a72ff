#include "bridge/VoiceJobs.h"
#include <pthread.h>
#include <thread>

VoiceJobs::VoiceJobs(int limit)
    : limit_(limit)
{
}

VoiceJobs::~VoiceJobs()
{
    std::unique_lock<std::mutex> guard(mutex_);
    idle_.wait(guard, [this] { return running_ == 0; });
}

bool VoiceJobs::tryRun(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (running_ >= limit_)
            return false;
        ++running_;
    }
    std::thread([this, job = std::move(job)]() mutable {
        ::pthread_setname_np(::pthread_self(), "tavu-voice");
        job();
        // What the job holds (a connection whose socket belongs to the server's io_context) goes now, while the
        // owner still waits for us, not after its destructor has returned.
        job = nullptr;
        // Signalled under the lock: the destructor cannot return (and free the lock) before this is done.
        std::lock_guard<std::mutex> guard(mutex_);
        --running_;
        idle_.notify_all();
    }).detach();
    return true;
}

int VoiceJobs::running()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return running_;
}
