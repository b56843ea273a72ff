#include "platform/linux/TesseractBands.h"
#include "platform/linux/TesseractChinese.h"
#include "platform/linux/TesseractPrep.h"
#include "platform/linux/TesseractStrayInk.h"
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// "Text": lines of dark strokes that start and end on different rows, so that hardly two rows of a line are
// alike, as with glyphs.
void drawLines(QImage& img, QRect area, int pitch, int lineHeight = 12)
{
    QPainter p(&img);
    const int half = lineHeight / 2;
    for (int y = area.top(); y + lineHeight <= area.bottom() + 1; y += pitch)
        for (int x = area.left(), k = 0; x + 3 <= area.right() + 1; x += 5, ++k) {
            const int top = k % half, bottom = lineHeight - (k / half) % (lineHeight - half);
            p.fillRect(x, y + top, 3, bottom - top, QColor(20, 20, 20));
        }
}

QImage blankScreen(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 250));
    return img;
}

// Every pixel of the listed areas lies in the core of exactly one block, and inside what that block reads.
void expectOwnedOnce(const QList<TessBand>& blocks, const QList<QRect>& areas)
{
    for (const QRect& area : areas)
        for (int y = area.top(); y <= area.bottom(); y += 3)
            for (int x = area.left(); x <= area.right(); x += 7) {
                int owners = 0;
                for (const TessBand& b : blocks)
                    if (x >= b.left && x < b.right && b.ownsCentre(y)) {
                        ++owners;
                        EXPECT_TRUE(b.rect().contains(x, y));
                    }
                EXPECT_EQ(owners, 1) << x << "," << y;
            }
}
} // namespace

TEST(TesseractBands, GapsAcrossTheScreenCutItCleanly)
{
    // One column of text in paragraphs: each cut falls in a gap between paragraphs and reads nothing twice.
    QImage img = blankScreen(800, 1080);
    QList<QRect> text;
    for (int top = 20; top < 1040; top += 120) {
        text << QRect(40, top, 600, 90);
        drawLines(img, text.last(), 18);
    }
    const QList<TessBand> blocks = tessScreenBands(img, 16);
    ASSERT_GT(blocks.size(), 2);
    for (const TessBand& b : blocks) {
        EXPECT_EQ(b.top, b.coreTop);
        EXPECT_EQ(b.bottom, b.coreBottom);
        for (const QRect& t : text)   // a paragraph is never split
            EXPECT_TRUE(!b.rect().intersects(t) || b.rect().contains(t));
    }
    expectOwnedOnce(blocks, text);
}

TEST(TesseractBands, ColumnsAreReadApartAndReachOverUncleanCutsOnlyToTheirOwnGaps)
{
    // A sidebar and a page of dense lines beside a terminal whose lines are offset: no row is alike across the
    // screen, so the bands are cut on the tile grid.
    QImage img = blankScreen(1920, 1080);
    const QRect sidebar(10, 0, 200, 1080), page(300, 0, 900, 1080), terminal(1300, 5, 600, 1075);
    drawLines(img, sidebar, 26);
    drawLines(img, page, 16);
    drawLines(img, terminal, 19, 15);
    const QList<TessBand> blocks = tessScreenBands(img, 16);
    QList<int> lefts;
    for (const TessBand& b : blocks) {
        if (!lefts.contains(b.left))
            lefts << b.left;
        // never across two columns
        int columns = 0;
        for (const QRect& c : {sidebar, page, terminal})
            columns += b.left <= c.right() && b.right > c.left();
        EXPECT_EQ(columns, 1) << b.left << "-" << b.right;
        EXPECT_EQ(b.coreTop % 16, 0);
        EXPECT_GE(b.coreTop - b.top, 0);
        EXPECT_LE(b.coreTop - b.top, 48);
        EXPECT_LE(b.bottom - b.coreBottom, 48);
        // the reach stops on a gap: the block's first and last rows are blank in its columns
        for (int y : {b.top, b.bottom - 1})
            if (y > 0 && y < 1079 && (y == b.top ? b.top < b.coreTop : b.bottom > b.coreBottom))
                for (int x = b.left; x < b.right; ++x)
                    ASSERT_EQ(img.pixel(x, y), img.pixel(b.left, y)) << "row " << y << " cuts a line";
    }
    EXPECT_EQ(lefts.size(), 3);
    expectOwnedOnce(blocks, {sidebar, page, terminal});
}

TEST(TesseractBands, AChangeInOneBandLeavesTheOtherBandsAsTheyWere)
{
    QImage before = blankScreen(1920, 1080);
    drawLines(before, QRect(10, 0, 200, 1080), 26);
    drawLines(before, QRect(300, 0, 900, 1080), 16);
    drawLines(before, QRect(1300, 5, 600, 1075), 19, 15);
    QImage after = before.copy();
    QPainter(&after).fillRect(560, 420, 640, 120, QColor(240, 240, 240));   // a dialog over the page
    const QList<TessBand> a = tessScreenBands(before, 16), b = tessScreenBands(after, 16);
    int same = 0;
    for (const TessBand& block : a) {
        const bool kept = std::any_of(b.begin(), b.end(), [&](const TessBand& o) { return o.rect() == block.rect(); });
        if (block.bottom <= 420 - 256 || block.top >= 540 + 256)   // bands clear of the dialog
            EXPECT_TRUE(kept) << block.left << "," << block.top;
        same += kept;
    }
    EXPECT_GT(same, a.size() / 2);
}

TEST(TesseractBands, NarrowColumnsStayWithTheirNeighboursAndEmptyOnesAreNotRead)
{
    // A table: names, then figures 40 px away; a wide empty area with a flat panel; nothing else.
    QImage img = blankScreen(1200, 200);
    drawLines(img, QRect(20, 10, 200, 180), 20);
    drawLines(img, QRect(260, 10, 40, 180), 20);
    QPainter(&img).fillRect(600, 0, 300, 200, QColor(40, 40, 40));
    const QList<TessBand> blocks = tessScreenBands(img, 16);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_LE(blocks[0].left, 20);
    EXPECT_GE(blocks[0].right, 300);
    EXPECT_LE(blocks[0].right, 600);
    EXPECT_TRUE(tessScreenBands(blankScreen(300, 300), 16).isEmpty());
    EXPECT_TRUE(tessScreenBands(QImage(), 16).isEmpty());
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

TEST(TesseractPrep, FlatGreyBecomesPaperWhileInkAndFlatDarkStay)
{
    // A grey desktop beside a white window with small text and a solid black block (the inside of a stroke).
    QImage img(256, 64, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    p.fillRect(128, 0, 128, 64, Qt::white);
    p.fillRect(140, 20, 30, 2, QColor(20, 20, 20));
    p.fillRect(192, 16, 32, 32, QColor(10, 10, 10));
    p.end();
    const QImage g = tessPrepare(img, tessPrepOptionsFor(img.size()));
    EXPECT_EQ(g.pixelColor(10, 10).value(), 255);    // the grey desktop
    EXPECT_LT(g.pixelColor(150, 20).value(), 60);    // the text
    EXPECT_GT(g.pixelColor(240, 56).value(), 240);   // the window
    EXPECT_LT(g.pixelColor(208, 32).value(), 60);    // the black block on the window, though flat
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
