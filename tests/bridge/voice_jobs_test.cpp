// The voice workers: what a job holds is gone by the time the owner's destructor returns, since it may hold a
// connection whose socket belongs to the server that is going away.
#include "bridge/VoiceJobs.h"
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Lets go slowly, so that a destructor returning without waiting for it shows.
struct SlowToRelease {
    explicit SlowToRelease(std::atomic<bool>* flag) : released(flag) {}
    std::atomic<bool>* released;
    ~SlowToRelease()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        *released = true;
    }
};
} // namespace

TEST(VoiceJobs, WhatAJobHoldsIsReleasedBeforeTheOwnerIsGone)
{
    std::atomic<bool> released{false};
    {
        VoiceJobs jobs(2);
        auto held = std::make_shared<SlowToRelease>(&released);
        ASSERT_TRUE(jobs.tryRun([held] {}));
        held.reset();
    }
    EXPECT_TRUE(released);
}
