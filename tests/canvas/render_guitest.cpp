#include "canvas/AnnotationView.h"
#include "canvas/CanvasModel.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/ColorNamed.h"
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

} // namespace
