#pragma once
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

// The median wall-clock time of `runs` runs of work, in milliseconds.
inline double medianMs(const std::function<void()>& work, int runs = 7)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer c;
        c.start();
        work();
        t.push_back(double(c.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}
