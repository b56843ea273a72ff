// Finish -> note on disk, as a user waits for it: a session opens over a screen (read early, in the background),
// the user marks for a while, then finishes; the screenshot is taken, stored as PNG, recognised and the note
// written. The screen at the end is always the fixture, so that word recall is measured against its ground
// truth; what differs is the screen at the session's start:
//   (a) unchanged           the same screen
//   (b) one window changed  a dialog stood over the middle of it, closed before finishing
//   (c) fully changed       the page was scrolled by a few lines: every block differs
// At 1920x1080 and at 2880x1800 (the fixture scaled by 1.5). The tesseract command line on the same final images
// is printed beside. The capture is served from memory after the time the real capture lets the screen settle.
#include "TesseractCli.h"
#include "WordRecall.h"
#include "app/ScreenRecognition.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxScreenCapture.h"
#include "platform/linux/TesseractRecognizer.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sched.h>

namespace {

class OneScreen : public Displays {
public:
    DisplayInfo screen;
    QList<DisplayInfo> screens() const override { return {screen}; }
    QPointF pointer() const override { return screen.frame.topLeft() + QPointF(10, 10); }
};

// Serves the session's two images: the early grab at once, the capture at its end after the settle time.
class ServedCapture : public ScreenCapture {
public:
    QImage early, final;
    std::optional<QImage> grabNow(quint32, QRectF, QSize) override { return early; }
    void capture(quint32, QRectF, QSize, std::function<void(std::optional<QImage>)> done) override
    {
        QTimer::singleShot(LinuxScreenCapture::kSettleMs, qApp, [done = std::move(done), img = final] { done(img); });
    }
    bool allowed() const override { return true; }
};

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QImage scaledScreen(const QImage& fixture, double factor, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), fixture.scaled(fixture.size() * factor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return out;
}

QImage withDialog(const QImage& screen)
{
    QImage out = screen.copy();
    const double f = screen.width() / 1920.0;
    QPainter p(&out);
    const QRectF dialog(560 * f, 380 * f, 640 * f, 200 * f);
    p.fillRect(dialog, QColor(246, 246, 246));
    p.setPen(QColor(120, 120, 120));
    p.drawRect(dialog);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(16 * f));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(dialog.topLeft() + QPointF(24 * f, 50 * f), QStringLiteral("Replace the existing printer settings"));
    p.drawText(dialog.topLeft() + QPointF(24 * f, 90 * f), QStringLiteral("Keep both archive folders"));
    return out;
}

QImage scrolled(const QImage& screen)
{
    QImage out(screen.size(), screen.format());
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPointF(0, -37.0 * screen.width() / 1920.0), screen);
    return out;
}

struct Result {
    double finishMs = 0;
    double cpuMs = 0;
    double recall = 0;
    bool hadText = false;
    TesseractRecognizer::Stats stats;   // of the final reading
};

Result runSession(TavuController& c, const QImage& early, const QImage& final, const QStringList& truth)
{
    auto* capture = static_cast<ServedCapture*>(Platform::instance().screenCapture.get());
    capture->early = early;
    capture->final = final;
    c.begin();
    // The user marks for a while: long enough for the early reading to end.
    QElapsedTimer marking;
    marking.start();
    waitMs(300);
    while (c.recognition->busy() && marking.elapsed() < 20000)
        waitMs(20);
    waitMs(200);
    c.canvas()->debugAddPin(QPointF(c.screenW * 0.3, c.screenH * 0.5));

    Result r;
    bool written = false;
    QElapsedTimer clock;
    clock.start();
    const double cpu = benchcli::processCpuSeconds();
    c.finish(false, false, [&] {
        written = true;
        r.finishMs = clock.nsecsElapsed() / 1e6;
        r.cpuMs = (benchcli::processCpuSeconds() - cpu) * 1000;
    });
    while (!written)
        waitMs(1);
    r.hadText = c.ocrDone;
    QStringList found;
    for (const OcrTextItem& it : c.ocrItems)
        found += wordrecall::words(it.text);
    r.recall = wordrecall::recall(truth, found);
    if (auto* t = dynamic_cast<TesseractRecognizer*>(Platform::instance().textRecognizer.get()))
        r.stats = t->lastStats();
    waitMs(200);   // the overlay goes and the engines are let go before the next session
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString imagePath = args.size() > 2 && !args[1].startsWith(QLatin1String("--"))
                                  ? args[1] : QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.png");
    const QString wordsPath = args.size() > 2 && !args[1].startsWith(QLatin1String("--"))
                                  ? args[2] : QStringLiteral(QUILLFEN_FIXTURES_DIR "/ui-1080.words.txt");
    int repeat = 3;
    const qsizetype r = args.indexOf(QStringLiteral("--repeat"));
    if (r > 0 && r + 1 < args.size())
        repeat = std::max(1, args[r + 1].toInt());
    const QImage fixture = QImage(imagePath).convertToFormat(QImage::Format_RGB32);
    if (fixture.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(imagePath));
        return 2;
    }
    const QStringList truth = wordrecall::truthWords(wordsPath);
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    std::printf("finish -> note written; %d usable cores; %lld truth words; median of %d\n", CPU_COUNT(&set),
                (long long)truth.size(), repeat);

    QTemporaryDir home;
    qputenv("QUILLFEN_HOME", home.filePath(QStringLiteral("q")).toUtf8());
    updateSettings([](QJsonObject& s) { s.insert(QStringLiteral("screenshot"), true); });
    Platform& platform = Platform::instance();
    auto* displays = new OneScreen;
    platform.displays.reset(displays);
    platform.screenCapture = std::make_unique<ServedCapture>();
    platform.textRecognizer = std::make_unique<TesseractRecognizer>();

    struct Size {
        const char* name;
        QSize pixels;
        double factor;     // fixture -> screen
        double perPoint;   // screen pixels per point
    };
    const Size sizes[] = {{"1920x1080", {1920, 1080}, 1.0, 1.0}, {"2880x1800", {2880, 1800}, 1.5, 2.0}};
    for (const Size& size : sizes) {
        const QImage screen = size.factor == 1.0 ? fixture : scaledScreen(fixture, size.factor, size.pixels);
        displays->screen = {1, QStringLiteral("main"),
                            QRectF(0, 0, size.pixels.width() / size.perPoint, size.pixels.height() / size.perPoint),
                            size.perPoint};
        const QString finalPath = home.filePath(QStringLiteral("final-%1.png").arg(size.name));
        screen.save(finalPath);
        struct Case {
            const char* name;
            QImage early;
            double goalMs;
        };
        const Case cases[] = {{"(a) unchanged screen", screen, 300},
                              {"(b) one window changed", withDialog(screen), 800},
                              {"(c) fully changed (scrolled)", scrolled(screen), 1200}};
        for (const Case& cs : cases) {
            TavuController controller;
            controller.outputRoot = home.filePath(QStringLiteral("out"));
            QDir().mkpath(controller.outputRoot + QStringLiteral("/notes"));
            QDir().mkpath(controller.outputRoot + QStringLiteral("/shots"));
            std::vector<double> wall, cpu;
            Result last;
            for (int i = 0; i < repeat; ++i) {
                last = runSession(controller, cs.early, screen, truth);
                wall.push_back(last.finishMs);
                cpu.push_back(last.cpuMs);
            }
            std::printf("%s %-30s wall %6.0f ms (goal %4.0f)  cpu %6.0f ms  recall %.3f%s\n", size.name, cs.name,
                        median(wall), cs.goalMs, median(cpu), last.recall,
                        last.hadText ? "" : "  (recognition not done when written)");
            const TesseractRecognizer::Stats& st = last.stats;
            std::printf("%9s   final reading: %d blocks read, %d reused; prepare %.0f ms, Latin %.0f ms, second round "
                        "%.0f ms (%d Chinese re-reads, %d stray glyphs), summed over the blocks\n",
                        "", st.bandsRead, st.bandsReused, st.prepareMs, st.latinMs, st.secondRoundMs,
                        st.chineseRetries, st.strayInk);
        }
        if (!args.contains(QStringLiteral("--no-cli"))) {
            for (bool one : {true, false}) {
                const benchcli::Run run = benchcli::tesseractCli(finalPath, one);
                if (!run.ok) {
                    std::printf("%s tesseract command line failed: %s\n", size.name, qPrintable(run.error));
                    continue;
                }
                std::printf("%s %-30s wall %6.0f ms               cpu %6.0f ms  recall %.3f\n", size.name,
                            one ? "tesseract, OMP_THREAD_LIMIT=1" : "tesseract, default threads", run.wallMs,
                            run.cpuMs, wordrecall::recall(truth, wordrecall::words(run.output)));
            }
        }
    }
    Platform::instance() = Platform();
    return 0;
}
