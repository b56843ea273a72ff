#include "canvas/AnnotationView.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/ColorNamed.h"
#include "canvas/StepImageCache.h"
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Widget pixels: the model's pixel geometry at scale 1 lands on the same widget pixel.
struct Canvas : CanvasModel {
    Canvas() { boundsSize = QSizeF(800, 600); }
    QImage render(const QRectF& dirty)
    {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawCanvas(*this, painter, dirty);
        return image;
    }
    QImage render() { return render(QRectF(0, 0, 800, 600)); }
};

void expectColor(const QImage& image, int x, int y, const QColor& want, int tolerance = 6)
{
    const QColor got = image.pixelColor(x, y);
    SCOPED_TRACE(QStringLiteral("pixel %1,%2 is %3 alpha %4").arg(x).arg(y).arg(got.name()).arg(got.alpha()).toStdString());
    EXPECT_NEAR(got.red(), want.red(), tolerance);
    EXPECT_NEAR(got.green(), want.green(), tolerance);
    EXPECT_NEAR(got.blue(), want.blue(), tolerance);
    EXPECT_NEAR(got.alpha(), want.alpha(), tolerance);
}

TEST(RenderGui, EmptyCanvasIsFullyTransparent)
{
    Canvas c;
    const QImage image = c.render();
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
}

TEST(RenderGui, EachKindOfMarkAtItsPlace)
{
    Canvas c;
    PinRecord pin(1, 100, 500, QStringLiteral("Save"));
    pin.note = QStringLiteral("fix me");
    c.items = {
        pin,
        ArrowRecord{2, 300, 100, 500, 100, QStringLiteral("cyan"), 6},
        BoxRecord{3, 600, 300, 100, 100, QStringLiteral("yellow"), 4, QStringLiteral("rect"), std::nullopt},
        TextRecord{4, 600, 450, 150, 40, QString(), QStringLiteral("red")},
    };
    c.selectedIndex = 2;
    c.noticeBanner = QStringLiteral("Notice");
    const QImage image = c.render();

    // pin: red disc inside a white ring, below the digit in its middle
    expectColor(image, 100, 500 + 7, systemRed());
    expectColor(image, 100 + 10, 500, Qt::white, 40);
    // arrow body in teal along its line
    expectColor(image, 400, 100, systemTeal());
    // box: 16 % tint inside, yellow outline on its edge
    QColor tint = systemYellow();
    tint.setAlphaF(0.16f);
    expectColor(image, 650, 350, tint, 8);
    expectColor(image, 650, 300, systemYellow());
    // its selection: a handle square at the grown outline's corner (597, 297)
    expectColor(image, 597, 297 - 3, systemYellow());
    // text label: dark fill
    expectColor(image, 610, 480, QColor(0, 0, 0, 158), 6);
    // banner: warm yellow at the top
    expectColor(image, 20, 14, QColor::fromRgbF(1.0f, 0.85f, 0.35f, 0.95f), 3);
}

TEST(RenderGui, SpotlightDarkensOutsideItsHole)
{
    Canvas c;
    c.items = {BoxRecord{1, 300, 200, 200, 100, QStringLiteral("red"), 2, QStringLiteral("spotlight"), std::nullopt},
               BoxRecord{2, 50, 50, 40, 40, QStringLiteral("cyan"), 2, QStringLiteral("spotlight"), std::nullopt}};
    const QImage image = c.render();
    expectColor(image, 700, 550, QColor(0, 0, 0, 115));   // darkened
    expectColor(image, 400, 250, QColor(0, 0, 0, 0), 1);  // the first spotlight's hole stays clear
    expectColor(image, 70, 70, QColor(0, 0, 0, 115));     // a second spotlight is no hole
    expectColor(image, 300, 250, systemRed(), 20);        // outline on the hole's edge
}

TEST(RenderGui, BackgroundImageFillsTheCanvas)
{
    Canvas c;
    QImage shot(400, 300, QImage::Format_RGB32);
    shot.fill(QColor(10, 120, 200));
    c.bgImage = shot;
    const QImage image = c.render();
    expectColor(image, 5, 5, QColor(10, 120, 200), 1);
    expectColor(image, 795, 595, QColor(10, 120, 200), 1);
}

TEST(RenderGui, CalloutBubbleRightOfAPin)
{
    Canvas c;
    c.items = {PinRecord(1, 300, 300, QString())};
    const QImage image = c.render();
    // the header goes 18 pixels right of the pin; its bubble is black at 0.82
    expectColor(image, 300 + 18 + 2, 300, QColor(0, 0, 0, 209), 6);
    // the leader crosses the gap in white (a 1-point line on a pixel boundary spreads over two rows)
    EXPECT_GT(qAlpha(image.pixel(300 + 14, 299)) + qAlpha(image.pixel(300 + 14, 300)), 150);
    EXPECT_GT(image.pixelColor(300 + 14, 300).lightness(), 200);
}

TEST(RenderGui, ViewPaintsThroughTheRenderer)
{
    AnnotationView view(QRectF(0, 0, 400, 300));
    view.items = {PinRecord(1, 200, 150, QString())};
    view.noticeBanner = QStringLiteral("n");
    const QImage image = view.grab().toImage();
    ASSERT_EQ(image.size(), QSize(400, 300));
    expectColor(image, 200, 150 + 7, systemRed());
    expectColor(image, 20, 14, QColor::fromRgbF(1.0f, 0.85f, 0.35f, 0.95f), 3);
}

// The largest difference of any channel of any pixel.
int maxChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// A canvas with every kind of step, pins crowded enough that callouts overlap each other and the marks.
struct BusyCanvas : Canvas {
    BusyCanvas()
    {
        int id = 1;
        items.append(ArrowRecord{id++, 40, 40, 380, 260, QStringLiteral("cyan"), 4});
        items.append(BoxRecord{id++, 420, 80, 200, 140, QStringLiteral("yellow"), 2, QStringLiteral("rect"), std::nullopt});
        items.append(TextRecord{id++, 60, 420, 180, 44, QStringLiteral("a label that wraps onto a second line"),
                                QStringLiteral("red")});
        for (int i = 0; i < 14; ++i) {
            PinRecord pin(id++, 90 + (i * 97) % 640, 120 + (i * 61) % 420, QStringLiteral("Save | Cancel"));
            pin.note = QStringLiteral("note %1 – the label is cut").arg(i);
            pin.windowOwner = QStringLiteral("Editor");
            pin.windowTitle = QStringLiteral("settings.json");
            items.append(pin);
        }
        selectedIndex = 5;
        noticeBanner = QStringLiteral("Notice");
    }

    QImage paint(QImage image, StepImageCache* cache, QPointF shift = {})
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(shift);
        const CanvasFrame frame = buildFrame(*this, QRectF(0, 0, 800, 600), QDateTime::currentDateTime(), std::nullopt);
        paintFrame(painter, frame, cache);
        return image;
    }
};

TEST(RenderGui, KeptPicturesLookLikeDirectPainting)
{
    // a whole-pixel canvas, one shifted by a fraction of a pixel and a double-density one (painted directly)
    struct Case {
        const char* what;
        QPointF shift;
        double ratio;
    };
    for (const Case& c : {Case{"whole pixels", {}, 1}, Case{"shifted", {0.25, 0.5}, 1}, Case{"double density", {}, 2}}) {
        SCOPED_TRACE(c.what);
        BusyCanvas canvas;
        QImage blank(QSize(800, 600) * c.ratio, QImage::Format_ARGB32_Premultiplied);
        blank.setDevicePixelRatio(c.ratio);
        StepImageCache cache;
        const QImage direct = canvas.paint(blank, nullptr, c.shift);
        const QImage first = canvas.paint(blank, &cache, c.shift);
        if (c.ratio == 1) {
            EXPECT_GT(cache.count(), 0);
        }
        const QImage again = canvas.paint(blank, &cache, c.shift);
        // blending a ready picture rounds once more than painting its parts straight onto the canvas: a
        // step or two of 255 in a few edge pixels
        EXPECT_LE(maxChannelDifference(direct, first), 2);
        EXPECT_EQ(again, first);
    }
}

TEST(RenderGui, ChangedTextsAreNotTakenFromKeptPictures)
{
    // a changed note, a moved pin (new header text) and a renumbered pin all show what the marks say now
    BusyCanvas canvas;
    QImage blank(800, 600, QImage::Format_ARGB32_Premultiplied);
    StepImageCache cache;
    const QImage before = canvas.paint(blank, &cache);
    auto& pin = std::get<PinRecord>(canvas.items[3]);
    pin.note = QStringLiteral("a different note");
    pin.x += 1;
    canvas.items.removeAt(4);
    const QImage after = canvas.paint(blank, &cache);
    EXPECT_GT(maxChannelDifference(before, after), 100);
    EXPECT_LE(maxChannelDifference(canvas.paint(blank, nullptr), after), 2);
}

TEST(RenderGui, KeptPicturesOverBudgetAreOnlyThoseOfTheLastPass)
{
    // over its budget the cache keeps what the last pass used and drops the rest; within it, it keeps all
    BusyCanvas canvas;
    QImage blank(800, 600, QImage::Format_ARGB32_Premultiplied);
    StepImageCache cache;
    canvas.paint(blank, &cache);
    const qsizetype onePass = cache.count();
    for (ActionItem& item : canvas.items)
        if (auto* pin = std::get_if<PinRecord>(&item))
            pin->note = *pin->note + QStringLiteral("!");
    canvas.paint(blank, &cache);
    EXPECT_GT(cache.count(), onePass);
    cache.setBudget(0);
    canvas.paint(blank, &cache);
    canvas.paint(blank, &cache);
    EXPECT_LE(cache.count(), onePass);
    EXPECT_GT(cache.count(), 0);
    EXPECT_LE(maxChannelDifference(canvas.paint(blank, nullptr), canvas.paint(blank, &cache)), 2);
}

} // namespace
