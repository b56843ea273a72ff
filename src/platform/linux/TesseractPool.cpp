/*
 * Runs recognition tasks on a fixed set of threads, each with its own queue and its own engines,
 * which never leave that thread. A worker turns OpenMP off for itself, loads the Latin engine,
 * then takes tasks in order, building the Chinese engine once when first idle. post feeds one
 * worker's queue. runAll spreads tasks over the workers by index and waits until every one has
 * finished, even one that threw. On destruction each worker is told to stop and exits only once
 * its queue is empty.
 */
#include "platform/linux/TesseractPool.h"
#include "core/Log.h"
#include <atomic>
#include <future>
#include <sched.h>

extern "C" void omp_set_max_active_levels(int);

TesseractEngine* TesseractPool::Engines::chineseEngine()
{
    // A failed init leaves a not-ready engine in place, so the model is looked for once and every
    // later call gets null.
    if (!chinese) {
        chinese = std::make_unique<TesseractEngine>();
        if (!chinese->init("chi_sim"))
            quillfenLog(QStringLiteral("quillfen: text recognition model chi_sim missing"));
    }
    return chinese->ready() ? chinese.get() : nullptr;
}

TesseractPool::TesseractPool(int workers)
{
    for (int i = 0; i < std::max(workers, 1); ++i) {
        auto w = std::make_unique<Worker>();
        Worker* raw = w.get();
        w->thread = std::thread([raw] { run(*raw); });
        workers_.push_back(std::move(w));
    }
}

TesseractPool::~TesseractPool()
{
    for (auto& w : workers_) {
        {
            std::lock_guard lock(w->mutex);
            w->stop = true;
        }
        w->wake.notify_one();
    }
    for (auto& w : workers_)
        w->thread.join();
}

void TesseractPool::run(Worker& w)
{
    // With no active parallel levels allowed, the engine's OpenMP loops run on this thread alone.
    omp_set_max_active_levels(0);
    Engines engines;
    if (!engines.latin.init("eng+vie"))
        quillfenLog(QStringLiteral("quillfen: text recognition models eng+vie missing"));
    for (;;) {
        Task task;
        {
            std::unique_lock lock(w.mutex);
            // The check on engines.chinese makes this happen once. After it the loop looks at the
            // queue again before waiting.
            if (w.tasks.empty() && !w.stop && !engines.chinese) {
                // Idle: make the Chinese engine now, so that a line that asks for it later does not wait for it.
                lock.unlock();
                engines.chineseEngine();
                continue;
            }
            w.wake.wait(lock, [&] { return w.stop || !w.tasks.empty(); });
            // Tasks queued before stop are still taken, so the worker leaves only with an empty
            // queue.
            if (w.tasks.empty())
                return;   // stopping, nothing left
            task = std::move(w.tasks.front());
            w.tasks.pop_front();
        }
        task(engines);
    }
}

void TesseractPool::post(int worker, Task task)
{
    Worker& w = *workers_[size_t(worker) % workers_.size()];
    {
        std::lock_guard lock(w.mutex);
        w.tasks.push_back(std::move(task));
    }
    w.wake.notify_one();
}

void TesseractPool::runAll(std::vector<Task> tasks)
{
    std::vector<std::future<void>> done;
    done.reserve(tasks.size());
    for (size_t i = 0; i < tasks.size(); ++i) {
        auto promise = std::make_shared<std::promise<void>>();
        done.push_back(promise->get_future());
        post(int(i), [task = std::move(tasks[i]), promise](Engines& e) {
            // Catching everything keeps set_value reached, so runAll's wait always ends.
            try {
                task(e);
            } catch (...) {
                // a failed band gives no lines; the waiter must still wake
            }
            promise->set_value();
        });
    }
    for (auto& f : done)
        f.wait();
}

int TesseractPool::defaultWorkers()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = 1;
    // Counts the CPUs this process may run on, falling back to 1 when the call fails; 8 CPUs give
    // 4 workers, 2 give 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cpus = CPU_COUNT(&set);
    return std::clamp(cpus, 1, 4);
}
