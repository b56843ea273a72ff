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
    std::thread([this, job = std::move(job)] {
        ::pthread_setname_np(::pthread_self(), "tavu-voice");
        job();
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
