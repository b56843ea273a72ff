#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>

// Transcriptions run here, off the bridge thread, at most `limit` at a time: a slow converter or recogniser
// holds up only its own request. The owner's destruction waits for jobs still running (each is bounded by the
// child programs' time limits).
class VoiceJobs {
public:
    explicit VoiceJobs(int limit);
    ~VoiceJobs();
    VoiceJobs(const VoiceJobs&) = delete;
    VoiceJobs& operator=(const VoiceJobs&) = delete;

    // Starts `job` on a thread of its own; false, with nothing started, when `limit` jobs are running.
    bool tryRun(std::function<void()> job);
    int running();

private:
    const int limit_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
};
