#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractChinese.h"
#include "platform/linux/TesseractPrep.h"
#include <QPainter>
#include <gtest/gtest.h>

TEST(TesseractBands, CoresTileTheImageAndOverlapsStayInside)
{
    for (int count : {1, 2, 3, 4}) {
        const QList<TessBand> bands = tessBands(1080, count, 48);
        ASSERT_EQ(bands.size(), count);
        EXPECT_EQ(bands.first().coreTop, 0);
        EXPECT_EQ(bands.last().coreBottom, 1080);
        for (int i = 0; i < bands.size(); ++i) {
            if (i > 0)
                EXPECT_EQ(bands[i].coreTop, bands[i - 1].coreBottom);
            EXPECT_EQ(bands[i].top, std::max(0, bands[i].coreTop - 48));
            EXPECT_EQ(bands[i].bottom, std::min(1080, bands[i].coreBottom + 48));
        }
    }
}

TEST(TesseractBands, EveryCentreBelongsToExactlyOneBand)
{
    const QList<TessBand> bands = tessBands(1080, 3, 48);
    for (double cy : {0.0, 359.5, 360.0, 719.99, 720.0, 1079.9}) {
        int owners = 0;
        for (const TessBand& b : bands)
            owners += b.ownsCentre(cy);
        EXPECT_EQ(owners, 1) << cy;
    }
}

TEST(TesseractBands, ShortImagesGetFewerBands)
{
    EXPECT_EQ(tessBands(150, 4, 48).size(), 1);
    EXPECT_EQ(tessBands(450, 4, 48).size(), 2);
    EXPECT_TRUE(tessBands(0, 2, 48).isEmpty());
}

TEST(TesseractPrep, DarkPanelsTurnDarkOnLightAndLightAreasStay)
{
    QImage img(256, 128, QImage::Format_RGB32);
    img.fill(QColor(245, 245, 245));
    QPainter p(&img);
    p.fillRect(0, 0, 128, 128, QColor(30, 30, 30));     // a dark sidebar
    p.fillRect(40, 60, 40, 2, QColor(230, 230, 230));    // light "text" on it
    p.fillRect(170, 60, 40, 2, QColor(20, 20, 20));      // dark text on the light side
    p.end();
    const QImage g = tessPrepare(img, tessPrepOptionsFor(img.size()));
    ASSERT_EQ(g.format(), QImage::Format_Grayscale8);
    EXPECT_GT(g.pixelColor(20, 20).value(), 200);    // panel background now light
    EXPECT_LT(g.pixelColor(50, 60).value(), 60);     // its text now dark
    EXPECT_GT(g.pixelColor(200, 20).value(), 200);   // light side untouched
    EXPECT_LT(g.pixelColor(180, 60).value(), 60);    // and its dark text stays dark
}

TEST(TesseractPrep, PanelEdgeOffTheTileGridLeavesNoDarkStrip)
{
    QImage img(256, 128, QImage::Format_RGB32);
    img.fill(QColor(245, 245, 245));
    QPainter p(&img);
    p.fillRect(100, 0, 156, 128, QColor(30, 30, 30));   // edge at x 100, inside a 16 px tile (96..111)
    p.end();
    const QImage g = tessPrepare(img, tessPrepOptionsFor(img.size()));
    for (int x = 90; x < 120; ++x)
        EXPECT_GT(g.pixelColor(x, 64).value(), 200) << x;
}

TEST(TesseractChinese, RetriesOnlyUncertainLinesOfReadableSize)
{
    struct Case { const char* name; float line, word; int height; bool retry; };
    const Case cases[] = {
        {"pure Han read as Latin", 5.7f, 0, 24, true},
        {"Latin line with a Han word", 82.7f, 58.3f, 26, true},
        {"clean Latin line", 96.9f, 96.9f, 26, false},
        {"clean Vietnamese line", 95.2f, 92.2f, 15, false},
        {"speck of an icon", 15, 15, 4, false},
    };
    for (const Case& c : cases) {
        TessLine l;
        l.confidence = c.line;
        l.weakestWord = c.word;
        l.words = 3;
        l.box = QRect(0, 0, 100, c.height);
        EXPECT_EQ(mayBeChinese(l), c.retry) << c.name;
    }
}

TEST(TesseractChinese, ChineseReadingWinsOnlyWithHanAndMoreConfidence)
{
    TessLine latin, zh;
    latin.text = QStringLiteral("Open settings 7G");
    latin.confidence = 67;
    zh.text = QStringLiteral("Open settings 打开设置");
    zh.confidence = 82;
    EXPECT_TRUE(preferChinese(latin, zh));
    zh.confidence = 60;
    EXPECT_FALSE(preferChinese(latin, zh));
    TessLine vietnamese{QStringLiteral("Tiếng Việt"), {}, 96, 96, 2};
    TessLine misread{QStringLiteral("TisngViat"), {}, 97, 97, 1};
    EXPECT_FALSE(preferChinese(vietnamese, misread));   // no Han: never replaces
    EXPECT_TRUE(hasHan(QString::fromUcs4(U"a\U00020001")));
    EXPECT_FALSE(hasHan(QStringLiteral("đẹp かな")));
}
