#pragma once
#include "platform/linux/TesseractEngine.h"
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Warm engines, one thread each. Every thread switches OpenMP off for itself before it makes its engines:
// the engine's inner parallel loops oversubscribe small machines several times over. The Latin engine
// (English and Vietnamese) is made when the thread starts; the Chinese one as soon as the thread has nothing
// queued, or when a task asks for it first.
class TesseractPool {
public:
    struct Engines {
        TesseractEngine latin;
        std::unique_ptr<TesseractEngine> chinese;
        TesseractEngine* chineseEngine();   // made on first use; none when the model is missing
    };
    using Task = std::function<void(Engines&)>;

    // Starts `workers` threads; their engines load in the background.
    explicit TesseractPool(int workers);
    ~TesseractPool();   // finishes queued tasks, then lets the engines go
    TesseractPool(const TesseractPool&) = delete;
    TesseractPool& operator=(const TesseractPool&) = delete;

    int size() const { return int(workers_.size()); }
    // Queues a task for one worker; tasks of one worker run in order.
    void post(int worker, Task task);
    // Runs tasks[i] on worker i % size() and waits for all of them.
    void runAll(std::vector<Task> tasks);

    // Threads the recognition may use: the CPUs this process may run on, at most 4 (more bands cut more text
    // and each engine costs memory).
    static int defaultWorkers();

private:
    struct Worker {
        std::thread thread;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Task> tasks;
        bool stop = false;
    };
    static void run(Worker& w);
    std::vector<std::unique_ptr<Worker>> workers_;
};
