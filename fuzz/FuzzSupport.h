#pragma once
// What every fuzz target shares: a private home folder set up once, and a loud stop when an invariant fails.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

// A fresh HOME (and program home) for the whole run, so that readers of the user's files read ours.
inline const QString& fuzzHome()
{
    static QTemporaryDir dir;
    static const QString home = [] {
        const QByteArray path = dir.path().toLocal8Bit();
        ::setenv("HOME", path.constData(), 1);
        ::setenv("QUILLFEN_HOME", (path + "/Quillfen").constData(), 1);
        QDir().mkpath(dir.path() + "/.quillfen");
        QDir().mkpath(dir.path() + "/Quillfen");
        return dir.path();
    }();
    return home;
}

#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)
