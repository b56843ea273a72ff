// Prints the time of a full repaint of a 1920x1080 canvas (layout of every callout plus painting into a
// see-through image) for 50 and 200 pins with notes, window and recognised text, and the layout alone.
#include "canvas/CalloutPlan.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

void fill(CanvasModel& model, int pins)
{
    QRandomGenerator rng(42);
    model.items.clear();
    for (int i = 0; i < pins; ++i) {
        PinRecord pin(i + 1, rng.bounded(20, 1900), rng.bounded(20, 1060), QStringLiteral("Save | Cancel"));
        pin.note = QStringLiteral("the button label is cut off on narrow windows");
        pin.windowOwner = QStringLiteral("Editor");
        pin.windowTitle = QStringLiteral("settings.json - project");
        model.items.append(pin);
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeat = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repeat")
            repeat = std::max(1, atoi(argv[i + 1]));

    CanvasModel model;
    model.boundsSize = QSizeF(1920, 1080);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const QRectF all(0, 0, 1920, 1080);

    std::printf("canvas 1920x1080, pins with header and four-line sign, %d runs each\n", repeat);
    for (int pins : {50, 200}) {
        fill(model, pins);
        QList<double> frame, layout;
        for (int r = 0; r < repeat + 2; ++r) {
            target.fill(Qt::transparent);
            QElapsedTimer t;
            t.start();
            {
                QPainter painter(&target);
                drawCanvas(model, painter, all);
            }
            const double full = t.nsecsElapsed() / 1e6;
            t.restart();
            const CalloutPlan plan = planCallouts(model, QStringLiteral("Browser"));
            const double place = t.nsecsElapsed() / 1e6;
            if (r >= 2) {   // the first passes warm the glyph caches
                frame << full;
                layout << place;
            }
        }
        std::printf("%3d pins: full repaint median %.2f ms (min %.2f, max %.2f); callout layout alone median %.2f ms\n",
                    pins, median(frame), *std::min_element(frame.begin(), frame.end()),
                    *std::max_element(frame.begin(), frame.end()), median(layout));
    }
    if (qEnvironmentVariableIsSet("QUILLFEN_BENCH_PNG"))
        target.save(qEnvironmentVariable("QUILLFEN_BENCH_PNG"));
    return 0;
}
