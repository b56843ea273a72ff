#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QtGlobal>
#include <optional>

typedef struct _GError GError;

// Every AT-SPI call runs under a time limit, and an application that lets a call run out of time is left alone
// for a while, so that a hung program costs the main thread one time limit, not one per read.
class AtspiCalls {
public:
    static constexpr int kCallMs = 200;     // limit of one call
    static constexpr int kHungMs = 5000;    // how long a program that ran out of time is skipped

    // Sets the limit in the library; once, before the first call.
    static void applyLimit();

    bool hung(qint64 pid) const;
    void markHung(qint64 pid);

    // Runs f(GError**) for program pid; none when it is skipped as hung or the call failed.
    template <class T, class F>
    std::optional<T> call(qint64 pid, F&& f)
    {
        if (hung(pid))
            return std::nullopt;
        GError* error = nullptr;
        QElapsedTimer t;
        t.start();
        T result = f(&error);
        if (error) {
            failed(pid, error, t.elapsed());
            return std::nullopt;
        }
        return result;
    }

private:
    void failed(qint64 pid, GError* error, qint64 elapsedMs);
    QHash<qint64, QElapsedTimer> hungSince_;
};
