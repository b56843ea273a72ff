// Prints the time of a full repaint of a 1920x1080 canvas (layout of every callout plus painting into a
// see-through image) for 50 and 200 pins, each with its own note, window and recognised text:
//   steady  - the same marks painted again (a hover or a flash over a still canvas): the kept frame picture
//             is blended, no tile has to be painted
//   every tile - the same, with the kept frame picture dropped before each pass, so all tiles are painted
//   drag    - one pin moves by a pixel before every pass, so its header text and the callouts near it change;
//             placement for the repaint area plus the repaint, as the view does
//   layout  - the callout placement alone, nothing changed
// With --breakdown it also paints each kind of drawing step on its own, to show where the time goes.
#include "canvas/CalloutPlan.h"
#include "canvas/CanvasFrame.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/FrameTiles.h"
#include "canvas/StepImageCache.h"
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

void fill(CanvasModel& model, int pins)
{
    QRandomGenerator rng(42);
    model.items.clear();
    for (int i = 0; i < pins; ++i) {
        PinRecord pin(i + 1, rng.bounded(20, 1900), rng.bounded(20, 1060),
                      QStringLiteral("Save %1 | Cancel").arg(i));
        pin.note = QStringLiteral("%1 the button label is cut off on narrow windows").arg(i);
        pin.windowOwner = QStringLiteral("Editor");
        pin.windowTitle = QStringLiteral("settings-%1.json - project").arg(i % 7);
        model.items.append(pin);
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    QList<double> ms;
    void add(double v) { ms << v; }
    QString text() const
    {
        return QStringLiteral("median %1 ms (min %2, max %3)")
            .arg(median(ms), 0, 'f', 2)
            .arg(*std::min_element(ms.begin(), ms.end()), 0, 'f', 2)
            .arg(*std::max_element(ms.begin(), ms.end()), 0, 'f', 2);
    }
};

double paintOnce(CanvasModel& model, QImage& target)
{
    target.fill(Qt::transparent);
    QElapsedTimer t;
    t.start();
    {
        QPainter painter(&target);
        drawCanvas(model, painter, QRectF(QPointF(0, 0), model.boundsSize));
    }
    return t.nsecsElapsed() / 1e6;
}

const char* kindName(DrawStep::Kind k)
{
    switch (k) {
    case DrawStep::Kind::PinGlyph: return "pin glyph";
    case DrawStep::Kind::Leader: return "leader";
    case DrawStep::Kind::Bubble: return "header bubble";
    case DrawStep::Kind::Sign: return "sign";
    default: return "other";
    }
}

void breakdown(const CanvasModel& model, QImage& target, int repeat)
{
    const CanvasFrame frame =
        buildFrame(model, QRectF(QPointF(0, 0), model.boundsSize), QDateTime::currentDateTime(), std::nullopt);
    std::map<std::string, Figures> byKind;
    for (int r = 0; r < repeat + 2; ++r) {
        for (DrawStep::Kind k : {DrawStep::Kind::PinGlyph, DrawStep::Kind::Leader, DrawStep::Kind::Bubble,
                                 DrawStep::Kind::Sign}) {
            CanvasFrame only = frame;
            only.steps.clear();
            for (const DrawStep& s : frame.steps)
                if (s.kind == k)
                    only.steps.append(s);
            target.fill(Qt::transparent);
            QElapsedTimer t;
            t.start();
            {
                QPainter painter(&target);
                paintFrame(painter, only, &StepImageCache::shared());
            }
            if (r >= 2)
                byKind[kindName(k)].add(t.nsecsElapsed() / 1e6);
        }
    }
    for (const auto& [name, f] : byKind)
        std::printf("      %-14s %s\n", name.c_str(), qPrintable(f.text()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int repeat = 30;
    bool withBreakdown = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--repeat" && i + 1 < argc)
            repeat = std::max(1, atoi(argv[++i]));
        else if (QByteArray(argv[i]) == "--breakdown")
            withBreakdown = true;
    }

    CanvasModel model;
    model.boundsSize = QSizeF(1920, 1080);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);

    std::printf("canvas 1920x1080, pins with header and three-line sign, %d runs each\n", repeat);
    for (int pins : {50, 200}) {
        fill(model, pins);
        Figures steady, everyTile, drag, dragLayout, layout;
        for (int r = 0; r < repeat + 2; ++r) {
            const double ms = paintOnce(model, target);
            if (r >= 2)   // the first passes warm the glyph caches
                steady.add(ms);
        }
        for (int r = 0; r < repeat; ++r) {
            FrameTiles::shared().clear();
            everyTile.add(paintOnce(model, target));
        }
        auto& moving = std::get<PinRecord>(model.items[pins / 2]);
        for (int r = 0; r < repeat + 2; ++r) {
            moving.x += (r % 2) ? -1 : 1;
            moving.y += 1;
            // the view places the callouts once for the repaint area, then paints with that placement
            QElapsedTimer t;
            t.start();
            planCallouts(model, std::nullopt);
            const double place = t.nsecsElapsed() / 1e6;
            const double ms = paintOnce(model, target);
            if (r >= 2) {
                drag.add(place + ms);
                dragLayout.add(place);
            }
        }
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer t;
            t.start();
            const CalloutPlan plan = planCallouts(model, std::nullopt);
            layout.add(t.nsecsElapsed() / 1e6);
        }
        std::printf("%3d pins: steady %s\n          every tile %s\n          drag   %s\n            of which placement %s\n"
                    "          layout of an unchanged canvas %s\n",
                    pins, qPrintable(steady.text()), qPrintable(everyTile.text()), qPrintable(drag.text()), qPrintable(dragLayout.text()),
                    qPrintable(layout.text()));
        std::printf("          kept pictures %lld, %.1f MiB; frame picture %.1f MiB\n",
                    (long long)StepImageCache::shared().count(), StepImageCache::shared().bytes() / 1048576.0,
                    FrameTiles::shared().picture().sizeInBytes() / 1048576.0);
        if (withBreakdown)
            breakdown(model, target, repeat);
    }
    if (qEnvironmentVariableIsSet("QUILLFEN_BENCH_PNG")) {
        paintOnce(model, target);
        target.save(qEnvironmentVariable("QUILLFEN_BENCH_PNG"));
    }
    return 0;
}
