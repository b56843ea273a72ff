#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractChinese.h"
#include "platform/linux/TesseractPrep.h"
#include "platform/linux/TesseractStrayInk.h"
#include <QPainter>
#include <gtest/gtest.h>

TEST(TesseractBands, CoresTileTheImageOnTheTileGridWithOverlapsInside)
{
    struct Case {
        int height, workers, tile;
        QList<int> coreTops;
    };
    const QList<Case> cases = {
        {1080, 2, 16, {0, 272, 544, 816}},   // 1920x1080 on 2 cores: two bands for each engine
        {1800, 2, 32, {0, 448, 896, 1344}},  // 2880x1800 reads in tiles of 32
        {1080, 4, 16, {0, 272, 544, 816}},   // more engines, one band each
        {1080, 1, 16, {0, 272, 544, 816}},
        {600, 2, 16, {0, 304}},              // never fewer bands than engines ...
        {300, 2, 16, {0}},                   // ... unless they would be short
        {20, 4, 16, {0}},
        {0, 2, 16, {}},
    };
    for (const Case& c : cases) {
        const QList<TessBand> bands = tessScreenBands(c.height, c.workers, c.tile);
        QList<int> tops;
        for (const TessBand& b : bands)
            tops << b.coreTop;
        EXPECT_EQ(tops, c.coreTops) << c.height << " rows, " << c.workers << " engines";
        for (int i = 0; i < bands.size(); ++i) {
            EXPECT_EQ(bands[i].coreBottom, i + 1 < bands.size() ? bands[i + 1].coreTop : c.height);
            EXPECT_EQ(bands[i].top, std::max(0, bands[i].coreTop - 3 * c.tile));
            EXPECT_EQ(bands[i].bottom, std::min(c.height, bands[i].coreBottom + 3 * c.tile));
        }
    }
}

TEST(TesseractBands, EveryCentreBelongsToExactlyOneBand)
{
    const QList<TessBand> bands = tessScreenBands(1080, 2, 16);
    for (double cy : {0.0, 271.5, 272.0, 543.99, 544.0, 816.0, 1079.9}) {
        int owners = 0;
        for (const TessBand& b : bands)
            owners += b.ownsCentre(cy);
        EXPECT_EQ(owners, 1) << cy;
    }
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

namespace {
QImage lightPage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}
} // namespace

TEST(TesseractPrep, GreyTextOnLightPaperTurnsDarkAndEverythingElseKeepsItsShade)
{
    QImage img = lightPage(256, 96);
    QPainter p(&img);
    p.fillRect(20, 20, 60, 2, QColor(150, 150, 150));    // grey hint text
    p.fillRect(20, 60, 60, 2, QColor(20, 20, 20));       // black text
    p.fillRect(140, 0, 116, 96, QColor(60, 60, 200));    // a blue bar ...
    p.fillRect(170, 40, 50, 2, Qt::white);               // ... with white text
    p.fillRect(20, 84, 60, 2, QColor(225, 225, 225));    // a faint rule: too little contrast to be text
    p.end();
    TessPrepOptions o = tessPrepOptionsFor(img.size());
    const QImage g = tessPrepare(img, o);
    EXPECT_LT(g.pixelColor(40, 20).value(), 40);      // grey text now near black
    EXPECT_GT(g.pixelColor(40, 30).value(), 240);     // its paper stays white
    EXPECT_LT(g.pixelColor(40, 60).value(), 40);      // black text stays black
    EXPECT_GT(g.pixelColor(40, 84).value(), 200);     // the faint rule is not pulled dark
    // The bar is not stretched into a solid block: text and ground stay apart by as much as before.
    EXPECT_GT(std::abs(g.pixelColor(190, 40).value() - g.pixelColor(190, 20).value()), 120);
    o.minContrast = 0;   // stretching off: the grey text keeps its shade
    EXPECT_GT(tessPrepare(img, o).pixelColor(40, 20).value(), 120);
}

TEST(TesseractStrayInk, FindsLoneGlyphsLeftOfLinesOnly)
{
    // A line of text at x 100..300, y 40..53 (13 px high), and things drawn to its left.
    struct Case {
        const char* name;
        QRect mark;       // dark rectangle drawn left of the line; empty: none
        QRect expected;   // null: nothing found
    };
    const Case cases[] = {
        {"prompt glyph", QRect(80, 41, 6, 10), QRect(80, 41, 6, 10)},
        {"nothing beside", QRect(), QRect()},
        {"ink touching the line is its own", QRect(95, 41, 5, 10), QRect()},
        {"a divider running past the line", QRect(80, 10, 2, 80), QRect()},
        {"too far away", QRect(60, 41, 6, 10), QRect()},
        {"a speck", QRect(85, 45, 2, 2), QRect()},
        {"cut by the search edge", QRect(70, 41, 8, 10), QRect()},
    };
    TessLine line;
    line.text = QStringLiteral("rename language");
    line.box = QRect(100, 40, 200, 13);
    line.words = 2;
    for (const Case& c : cases) {
        QImage img = lightPage(400, 100);
        QPainter p(&img);
        p.fillRect(line.box.adjusted(2, 2, -2, -2), Qt::black);   // the line's own ink
        if (!c.mark.isNull())
            p.fillRect(c.mark, Qt::black);
        p.end();
        const QImage grey = img.convertToFormat(QImage::Format_Grayscale8);
        const QList<QRect> found = strayInkBeside(grey, {line});
        ASSERT_EQ(found.size(), 1) << c.name;
        EXPECT_EQ(found.first(), c.expected) << c.name;
    }
}

TEST(TesseractStrayInk, InkUnderAnotherLineIsThatLines)
{
    QImage img = lightPage(400, 100);
    QPainter p(&img);
    p.fillRect(80, 41, 6, 10, Qt::black);
    p.end();
    TessLine left, right;
    left.text = QStringLiteral("a");
    left.box = QRect(78, 40, 10, 13);
    right.text = QStringLiteral("b");
    right.box = QRect(100, 40, 100, 13);
    const QList<QRect> found = strayInkBeside(img.convertToFormat(QImage::Format_Grayscale8), {left, right});
    EXPECT_TRUE(found[0].isNull());
    EXPECT_TRUE(found[1].isNull());
}

TEST(TesseractStrayInk, JoinsConfidentReadingsWithTheRightSpacing)
{
    struct Case { const char* name; int inkRight; float confidence; bool joined; const char* text; };
    const Case cases[] = {
        {"word space", 92, 90, true, "$ rename"},
        {"close up", 98, 90, true, "$rename"},
        {"uncertain", 92, 50, false, "rename"},
    };
    for (const Case& c : cases) {
        TessLine line{QStringLiteral("rename"), QRect(100, 40, 60, 13), 95, 95, 1};
        TessLine ink{QStringLiteral(" $ "), QRect(QPoint(86, 41), QPoint(c.inkRight, 52)), c.confidence, c.confidence, 1};
        EXPECT_EQ(joinStrayInk(line, ink), c.joined) << c.name;
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(line.box, c.joined ? QRect(QPoint(86, 40), QPoint(159, 52)) : QRect(100, 40, 60, 13)) << c.name;
    }
    TessLine line{QStringLiteral("rename"), QRect(100, 40, 60, 13), 95, 95, 1};
    EXPECT_FALSE(joinStrayInk(line, TessLine{QStringLiteral("  "), QRect(86, 41, 6, 10), 99, 99, 1}));
}
