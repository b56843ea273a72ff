// Prints one line per figure: our recogniser (warm engines, as in a session) and the tesseract command line
// with its default settings, on the same image and languages, with word recall against the ground truth.
#include "WordRecall.h"
#include "platform/linux/TesseractRecognizer.h"
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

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

void line(const char* name, double value, const char* unit)
{
    std::printf("%-34s %10.3f %s\n", name, value, unit);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s IMAGE WORDS.txt [--repeat N] [--no-cli] [--lines]\n", argv[0]);
        return 2;
    }
    const QImage image(args[1]);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 2;
    }
    const QStringList truth = wordrecall::truthWords(args[2]);
    int repeat = 5;
    const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
    if (r > 0 && r + 1 < args.size())
        repeat = std::max(1, args[r + 1].toInt());
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    std::printf("image %s %dx%d, %lld truth words, %d usable cores\n", qPrintable(args[1]), image.width(),
                image.height(), (long long)truth.size(), CPU_COUNT(&set));

    const long rssBefore = rssKiB();
    TesseractRecognizer recognizer;
    QElapsedTimer clock;
    clock.start();
    recognizer.warmUp();
    // The first recognition waits for the engines; time a tiny image to see the warm-up.
    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    recognizer.recognize(blank);
    line("ours warm-up (eng+vie engines)", clock.nsecsElapsed() / 1e6, "ms");

    std::vector<double> times;
    QList<OcrTextItem> items;
    for (int i = 0; i < repeat; ++i) {
        clock.restart();
        items = recognizer.recognize(image);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    QStringList found;
    for (const OcrTextItem& it : items)
        found += wordrecall::words(it.text);
    const auto st = recognizer.lastStats();
    const double ours = median(times);
    line("ours median", ours, "ms");
    line("ours min", *std::min_element(times.begin(), times.end()), "ms");
    line("ours first (Chinese engine load if needed)", times.front(), "ms");
    line("ours prepare", st.prepareMs, "ms");
    line("ours eng+vie pass", st.latinMs, "ms");
    line("ours second round (chi_sim, stray)", st.secondRoundMs, "ms");
    line("ours lines", st.lines, "");
    line("ours lines re-read as Chinese", st.chineseRetries, "");
    line("ours lines kept as Chinese", st.chineseKept, "");
    line("ours lines with stray glyph beside", st.strayInk, "");
    line("ours stray glyphs joined", st.strayInkKept, "");
    line("ours word recall", wordrecall::recall(truth, found), "");
    line("ours resident memory, warm", (rssKiB() - rssBefore) / 1024.0, "MiB");
    if (args.contains(QStringLiteral("--lines"))) {
        for (const OcrTextItem& it : items)
            std::printf("  [%6.0f %6.0f %5.0f %4.0f] %s\n", it.cx, it.cy, it.w, it.h, qPrintable(it.text));
        std::printf("  missing: %s\n", qPrintable(wordrecall::missing(truth, found).join(QLatin1Char(' '))));
    }
    recognizer.release();
    QThread::msleep(500);   // the engines go on a thread of their own
    line("ours resident memory, released", (rssKiB() - rssBefore) / 1024.0, "MiB");

    if (args.contains(QStringLiteral("--no-cli")))
        return 0;
    std::vector<double> cliTimes;
    QString cliText;
    for (int i = 0; i < std::min(repeat, 3); ++i) {
        QProcess p;
        clock.restart();
        p.start(QStringLiteral("tesseract"),
                {args[1], QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng+vie+chi_sim")});
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::printf("tesseract command line failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        cliTimes.push_back(clock.nsecsElapsed() / 1e6);
        cliText = QString::fromUtf8(p.readAllStandardOutput());
    }
    const double cli = median(cliTimes);
    line("tesseract command line median", cli, "ms");
    line("tesseract command line recall", wordrecall::recall(truth, wordrecall::words(cliText)), "");
    line("speed-up over command line", cli / std::max(ours, 1e-9), "x");
    return 0;
}
