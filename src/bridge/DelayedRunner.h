#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// Runs tasks on one background thread once their time has come. Destroying it runs what is still waiting
// at once, so that every task runs exactly once.
class DelayedRunner {
public:
    DelayedRunner();
    ~DelayedRunner();
    void runAfter(std::chrono::milliseconds delay, std::function<void()> task);

private:
    void loop();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};
