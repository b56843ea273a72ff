#pragma once
// The tesseract command line on an image, as a whole process: wall time, CPU time of the process and its threads,
// and the text it printed. Run with OpenMP at one thread (OMP_THREAD_LIMIT=1) or with the library's default.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <sys/resource.h>
#include <time.h>

namespace benchcli {

// CPU seconds this process has used so far, all its threads together.
inline double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// CPU seconds of the children this process has waited for so far.
inline double childrenCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    QString output;
    QString error;
};

// Runs program with args to its end and measures it.
inline Run runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    Run r;
    QProcess p;
    p.setProcessEnvironment(env);
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished(5000);
        r.error = QStringLiteral("timed out");
        return r;
    }
    r.wallMs = clock.nsecsElapsed() / 1e6;
    r.cpuMs = (childrenCpuSeconds() - cpuBefore) * 1000;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok)
        r.error = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// tesseract IMAGE stdout -l eng+vie+chi_sim, with OpenMP limited to one thread or left at its default.
inline Run tesseractCli(const QString& image, bool oneThread)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OMP_THREAD_LIMIT"));
    if (oneThread)
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    return runProcess(QStringLiteral("tesseract"),
                      {image, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng+vie+chi_sim")}, env);
}

} // namespace benchcli
