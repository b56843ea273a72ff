// Anchor timings against the scroll form of another process (labels in a scroll area), on the current X display
// with the accessibility bus: rememberAnchor per pin, and one followAnchors pass with 20 anchored pins (16 on
// labels, 4 on the list), both on the main thread. Medians of several rounds.
#include "canvas/AnnotationView.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxPlatform.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {
class BenchHost : public CanvasHost {
public:
    double sessionScale() const override { return 1; }
    double sessionScaleY() const override { return 1; }
    int sessionOriginX() const override { return 0; }
    int sessionOriginY() const override { return 0; }
    std::optional<WindowCandidate> windowAt(int, int) const override { return WindowCandidate{QStringLiteral("form"), {}, {}}; }
    QString ocrNear(int, int, double, int) const override { return QString(); }
    bool ownerIsBrowser(const QString&) const override { return false; }
    void resolvePin(int, int, double, int, int, std::optional<QList<int>>, int, int,
                    std::function<void(std::optional<QJsonObject>)> completion) override { completion(std::nullopt); }
    bool captureThisSessionOn() const override { return false; }
    void setCaptureThisSession(bool) override {}
    bool passStickyOn() const override { return false; }
    QString agentEngineName() const override { return QString(); }
    void finish(bool, bool, std::function<void()> done) override { if (done) done(); }
    void cancelSession() override {}
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Reads lines from the form until one starts with the prefix.
QString waitLine(QProcess& p, const QByteArray& prefix)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (p.canReadLine() || p.waitForReadyRead(100)) {
            while (p.canReadLine()) {
                const QByteArray l = p.readLine().trimmed();
                if (l.startsWith(prefix))
                    return QString::fromUtf8(l);
            }
        }
    }
    return QString();
}

QRect where(QProcess& form, const QByteArray& name)
{
    form.write("where " + name + '\n');
    const QStringList f = waitLine(form, "at ").split(QLatin1Char(' '));
    return f.size() == 5 ? QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()) : QRect();
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    installLinuxPlatform();
    if (!Platform::instance().accessibility->trusted()) {
        std::fprintf(stderr, "the accessibility bus is off (run under tools/desktop --a11y)\n");
        return 1;
    }
    QProcess form;
    form.start(QStringLiteral(QUILLFEN_BINARY_DIR "/tests/quillfen_test_scroll_form"),
               {QStringLiteral("--rect"), QStringLiteral("60,60,700,900")});
    if (waitLine(form, "ready ").isNull())
        return 1;
    QThread::msleep(500);   // let the form's tree appear on the bus

    BenchHost host;
    AnnotationView view(QRectF(0, 0, 900, 900));   // the list's content (about 670 x 1800) is large on it
    view.controller = &host;
    // the first probe sets up the library's connection: timed apart
    QElapsedTimer t;
    t.start();
    view.rememberAnchor(0, 1, 1, std::nullopt);
    const double first = t.nsecsElapsed() / 1e6;

    QList<double> remember;
    for (int i = 0; i < 20; ++i) {
        const QRect r = where(form, QByteArrayLiteral("label") + QByteArray::number(i));
        // 16 pins on labels, 4 in the gaps of the list under them
        const QPoint p = i < 16 ? r.center() : QPoint(r.center().x(), r.bottom() + 4);
        view.items.append(PinRecord(100 + i, p.x(), p.y(), QString()));
        t.restart();
        view.rememberAnchor(100 + i, p.x(), p.y(), host.windowAt(0, 0));
        remember << t.nsecsElapsed() / 1e6;
    }
    int ax = 0, scroll = 0;
    for (const ActionItem& item : view.items) {
        const auto& pin = std::get<PinRecord>(item);
        ax += pin.anchorKind == QStringLiteral("ax");
        scroll += pin.anchorKind == QStringLiteral("scroll");
    }

    QList<double> still, scrolled;
    for (int round = 0; round < 30; ++round) {
        t.restart();
        view.followAnchors();
        still << t.nsecsElapsed() / 1e6;
    }
    for (int round = 0; round < 20; ++round) {
        form.write("scroll " + QByteArray::number(round % 2 ? 0 : 60) + '\n');
        form.waitForBytesWritten(1000);
        QThread::msleep(250);   // the form has repainted by then: the figure is ours, not its repaint
        t.restart();
        view.followAnchors();
        scrolled << t.nsecsElapsed() / 1e6;
    }
    std::printf("anchored pins: %d ax, %d scroll\n", ax, scroll);
    std::printf("first probe (library set-up):     %7.2f ms\n", first);
    std::printf("rememberAnchor per pin, median:   %7.2f ms (max %.2f)\n", median(remember),
                *std::max_element(remember.begin(), remember.end()));
    std::printf("followAnchors pass, still:        %7.2f ms (median of %d)\n", median(still), int(still.size()));
    std::printf("followAnchors pass, list scrolled: %6.2f ms (median of %d)\n", median(scrolled), int(scrolled.size()));
    form.write("quit\n");
    form.waitForFinished(2000);
    return 0;
}
