/*
 * Checks the tray images from StatusIcons pixel by pixel. It confirms that the drawn pin stands
 * head up, that each run state (idle, running, done, failed) has its own glyph, and that any other
 * state falls back to the idle picture. It also checks that the tray icon carries the sizes trays
 * request.
 */
#include "app/StatusIcons.h"
#include <gtest/gtest.h>

namespace {
// Counts pixels with any alpha above zero, so it measures how much was drawn whatever the colour.
int inkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST(StatusIcons, DrawnPinHasItsHeadAtTheTop)
{
    const QImage pin = drawnPin();
    ASSERT_EQ(pin.size(), QSize(18, 18));
    // Head: the circle (5, 9, 8, 8) of a bottom-left layout is (5, 1, 8, 8) from the top left.
    EXPECT_EQ(pin.pixel(9, 5), qRgba(0, 0, 0, 255));
    EXPECT_GT(qAlpha(pin.pixel(6, 3)), 0);
    // Beside the needle near the bottom there is nothing; an unflipped drawing would put the head here.
    EXPECT_EQ(qAlpha(pin.pixel(6, 15)), 0);
    EXPECT_EQ(qAlpha(pin.pixel(11, 15)), 0);
    // The needle reaches the bottom edge.
    EXPECT_GT(qAlpha(pin.pixel(8, 17)), 0);
    // Both corners stay empty, which rules out a filled background.
    EXPECT_EQ(qAlpha(pin.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pin.pixel(17, 17)), 0);
}

TEST(StatusIcons, EachRunStateHasItsOwnPictureAndOthersShowThePin)
{
    const QColor ink(30, 30, 30);
    const QImage idle = statusGlyph(QStringLiteral("idle"), 36, ink);
    const QImage running = statusGlyph(QStringLiteral("running"), 36, ink);
    const QImage done = statusGlyph(QStringLiteral("done"), 36, ink);
    const QImage failed = statusGlyph(QStringLiteral("failed"), 36, ink);
    // Each glyph fills the requested 36×36, and more than 40 inked pixels rules out a blank image.
    for (const QImage* g : {&idle, &running, &done, &failed}) {
        EXPECT_EQ(g->size(), QSize(36, 36));
        EXPECT_GT(inkPixels(*g), 40);
    }
    EXPECT_NE(idle, running);
    EXPECT_NE(idle, done);
    EXPECT_NE(idle, failed);
    EXPECT_NE(running, done);
    EXPECT_NE(running, failed);
    EXPECT_NE(done, failed);
    // An unknown name and an empty one both give the idle picture.
    EXPECT_EQ(statusGlyph(QStringLiteral("whatever"), 36, ink), idle);
    EXPECT_EQ(statusGlyph(QString(), 36, ink), idle);
}

TEST(StatusIcons, IconsCoverTheSizesTraysAskFor)
{
    const QIcon icon = statusIconFor(QStringLiteral("done"), Qt::black);
    const QList<QSize> sizes = icon.availableSizes();
    // The icon must hold an image at each of these sizes rather than leaving the tray to scale
    // one.
    for (int s : {16, 22, 24, 48})
        EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
}
} // namespace
