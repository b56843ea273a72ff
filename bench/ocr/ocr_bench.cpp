// Recognition of one screenshot: our recogniser beside the tesseract command line, like with like.
//   ours, warm engines (as in a session)   beside  the command line with OMP_THREAD_LIMIT=1
//   ours, a whole process (cold engines)   beside  the command line as a whole process (1 thread and default)
// Every figure has wall time and CPU time; the first, cold recognition is reported apart from the warm median.
#include "TesseractCli.h"
#include "WordRecall.h"
#include "platform/linux/TesseractRecognizer.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <sched.h>

namespace {
// Averages the two middle values when the count is even: 3, 1, 4, 2 sorts to 1, 2, 3, 4 and gives
// (2 + 3) / 2 = 2.5; empty gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// Resident set size in KiB from the VmRSS line, e.g. "VmRSS:   12345 kB" yields 12345; -1 when the
// file cannot be opened or the line is absent.
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A negative recall, the default, leaves the recall column out.
void figure(const char* name, double wallMs, double cpuMs, double recall = -1)
{
    std::printf("%-44s wall %8.0f ms   cpu %8.0f ms", name, wallMs, cpuMs);
    if (recall >= 0)
        std::printf("   recall %.3f", recall);
    std::printf("\n");
}

void value(const char* name, double v, const char* unit)
{
    std::printf("%-44s %10.1f %s\n", name, v, unit);
}

// Splits every item's text on whitespace and concatenates the words in item order.
QStringList wordsOf(const QList<OcrTextItem>& items)
{
    QStringList found;
    for (const OcrTextItem& it : items)
        found += wordrecall::words(it.text);
    return found;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The words file is required even for --once, which never reads it.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s IMAGE WORDS.txt [--repeat N] [--no-cli] [--lines]\n", argv[0]);
        return 2;
    }
    const QImage image(args[1]);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 2;
    }
    // A whole process of ours, measured from outside by the parent: cold engines, one recognition.
    if (args.contains(QStringLiteral("--once"))) {
        // In --once mode the recognised words go to stdout, where the parent's runProcess collects
        // them as output for its recall figure.
        TesseractRecognizer recognizer;
        std::printf("%s\n", qPrintable(wordsOf(recognizer.recognize(image)).join(QLatin1Char(' '))));
        return 0;
    }
    const QStringList truth = wordrecall::truthWords(args[2]);
    int repeat = 5;
    const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
    // The index must be above 0 so the program name is never taken as the flag; a count that fails
    // to parse becomes 0 and is raised to 1.
    if (r > 0 && r + 1 < args.size())
        repeat = std::max(1, args[r + 1].toInt());
    // Counts the cores this process may run on, not all cores of the machine.
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    std::printf("image %s %dx%d, %lld truth words, %d usable cores\n", qPrintable(args[1]), image.width(),
                image.height(), (long long)truth.size(), CPU_COUNT(&set));

    // The baseline is read before the recogniser exists, so the memory figures below are its
    // growth, converted from KiB to MiB.
    const long rssBefore = rssKiB();
    TesseractRecognizer recognizer;
    QElapsedTimer clock;
    clock.start();
    // The first recognition loads the engines and is reported apart from the warm runs.
    double cpu = benchcli::processCpuSeconds();
    QList<OcrTextItem> items = recognizer.recognize(image);
    figure("ours first (engines loading)", clock.nsecsElapsed() / 1e6, (benchcli::processCpuSeconds() - cpu) * 1000);

    std::vector<double> times, cpus;
    for (int i = 0; i < repeat; ++i) {
        clock.restart();
        cpu = benchcli::processCpuSeconds();
        items = recognizer.recognize(image);
        times.push_back(clock.nsecsElapsed() / 1e6);
        cpus.push_back((benchcli::processCpuSeconds() - cpu) * 1000);
    }
    // Words and recall come from the last warm run's items only.
    const QStringList found = wordsOf(items);
    const double ours = median(times);
    const double oursRecall = wordrecall::recall(truth, found);
    figure("ours warm median", ours, median(cpus), oursRecall);
    figure("ours warm min", *std::min_element(times.begin(), times.end()), *std::min_element(cpus.begin(), cpus.end()));
    // Stats describe the last warm recognition.
    const auto st = recognizer.lastStats();
    value("ours blocks read", st.bandsRead, "");
    value("ours prepare (summed over blocks)", st.prepareMs, "ms");
    value("ours eng+vie pass (summed over blocks)", st.latinMs, "ms");
    value("ours chi_sim and stray glyphs (summed)", st.secondRoundMs, "ms");
    value("ours lines", st.lines, "");
    value("ours lines re-read as Chinese", st.chineseRetries, "");
    value("ours lines kept as Chinese", st.chineseKept, "");
    value("ours lines with a stray glyph beside", st.strayInk, "");
    value("ours stray glyphs joined", st.strayInkKept, "");
    value("ours resident memory, warm", (rssKiB() - rssBefore) / 1024.0, "MiB");
    if (args.contains(QStringLiteral("--lines"))) {
        for (const OcrTextItem& it : items)
            std::printf("  [%6.0f %6.0f %5.0f %4.0f] %s\n", it.cx, it.cy, it.w, it.h, qPrintable(it.text));
        std::printf("  missing: %s\n", qPrintable(wordrecall::missing(truth, found).join(QLatin1Char(' '))));
    }
    recognizer.release();
    QThread::msleep(500);   // the engines go on a thread of their own
    value("ours resident memory, released", (rssKiB() - rssBefore) / 1024.0, "MiB");

    if (args.contains(QStringLiteral("--no-cli")))
        return 0;
    // Each whole-process row runs at most three times, fewer when --repeat is smaller.
    const int cliRepeat = std::min(repeat, 3);
    struct Row {
        const char* name;
        std::function<benchcli::Run()> run;
    };
    // The third row runs this same executable with --once, so it measures a cold process of ours.
    const QString self = QCoreApplication::applicationFilePath();
    const Row rows[] = {
        {"tesseract command line, OMP_THREAD_LIMIT=1", [&] { return benchcli::tesseractCli(args[1], true); }},
        {"tesseract command line, default threads", [&] { return benchcli::tesseractCli(args[1], false); }},
        {"ours as a whole process (cold engines)",
         [&] { return benchcli::runProcess(self, {args[1], args[2], QStringLiteral("--once")},
                                           QProcessEnvironment::systemEnvironment()); }},
    };
    for (const Row& row : rows) {
        std::vector<double> wall, used;
        benchcli::Run last;
        for (int i = 0; i < cliRepeat; ++i) {
            last = row.run();
            // A failed run ends its row; since last.ok is then false, the row prints only the
            // failure line and its earlier successes are dropped.
            if (!last.ok) {
                std::printf("%s failed: %s\n", row.name, qPrintable(last.error));
                break;
            }
            wall.push_back(last.wallMs);
            used.push_back(last.cpuMs);
        }
        // Recall is computed from the last successful run's printed text.
        if (last.ok)
            figure(row.name, median(wall), median(used), wordrecall::recall(truth, wordrecall::words(last.output)));
    }
    return 0;
}
