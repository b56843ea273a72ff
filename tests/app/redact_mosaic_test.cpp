/*
 * Tests the mosaic redaction by running pixelate on images where every pixel is distinct. Each
 * test compares each expected cell with the rounded mean of the source pixels under it, and checks
 * that pixels outside the cells are unchanged. Further tests cover boxes that are clipped, too
 * small, outside the image or not numbers, and overlapping boxes. Alpha, empty input, mosaicArea's
 * clamping, and how textRedactionBoxes turns recognised texts that a rule changes into boxes are
 * also checked.
 */
#include "app/RedactMosaic.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every pixel a colour of its own, so any mixing or moving of pixels shows.
QImage gradient(int w, int h)
{
    // Worked value: pixel (2, 3) gets red 14, green 33 and blue 6.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
    return img;
}

// Averages each channel over the inclusive rect and rounds to nearest by adding n/2 first, so
// values 1 and 2 give (3 + 1) / 2 = 2. The sums are 64-bit so large areas cannot overflow. qRgb
// makes the result opaque.
QRgb mean(const QImage& img, const QRect& r)
{
    quint64 red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p);
            green += qGreen(p);
            blue += qBlue(p);
        }
    const quint64 n = quint64(r.width()) * r.height();
    return qRgb(int((red + n / 2) / n), int((green + n / 2) / n), int((blue + n / 2) / n));
}

// Pixels outside the areas are untouched.
void expectOnlyInside(const QImage& before, const QImage& after, const QList<QRect>& areas, const char* what)
{
    // Stops at the first changed pixel, so a failing case adds one message instead of thousands.
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            bool inside = false;
            for (const QRect& a : areas)
                inside = inside || a.contains(x, y);
            if (!inside && before.pixel(x, y) != after.pixel(x, y)) {
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " changed";
                return;
            }
        }
}

} // namespace

// Each expected cell must come out as exactly one colour, the source mean over that cell. This
// pins the cell boundaries to the pixel. For example, 41 pixels across split into cells of 20 and
// 21, and the box from -20 to 16 clips to 0..16.
TEST(RedactMosaic, CellsTakeTheMeanColourOfTheSourcePixelsTheyCover)
{
    struct Case {
        const char* what;
        QRectF box;
        QList<QRect> cells;   // expected cells, left to right, top to bottom
    };
    const Case cases[] = {
        {"3 x 3 is one cell", QRectF(10, 10, 3, 3), {QRect(10, 10, 3, 3)}},
        {"28 x 14 is two cells side by side", QRectF(20, 30, 28, 14), {QRect(20, 30, 14, 14), QRect(34, 30, 14, 14)}},
        {"fractions widen to whole pixels", QRectF(40.5, 40.2, 13.2, 13.5), {QRect(40, 40, 14, 14)}},
        {"41 x 20: two cells across, one down, split as evenly as pixels allow", QRectF(0, 50, 41, 20),
         {QRect(0, 50, 20, 20), QRect(20, 50, 21, 20)}},
        {"clipped at the right and bottom edges", QRectF(90, 90, 30, 30), {QRect(90, 90, 10, 10)}},
        {"clipped at the left and top edges", QRectF(-20, -5, 36, 20), {QRect(0, 0, 16, 15)}},
    };
    const QImage src = gradient(100, 100);
    for (const Case& k : cases) {
        const QImage out = pixelate(src, {k.box});
        ASSERT_EQ(out.size(), src.size()) << k.what;
        for (const QRect& cell : k.cells) {
            const QRgb want = mean(src, cell);
            // A set equal to {want} proves every pixel of the cell got the mean and nothing else.
            QSet<QRgb> seen;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    seen.insert(out.pixel(x, y));
            EXPECT_EQ(seen, QSet<QRgb>{want}) << k.what << " cell " << cell.x() << "," << cell.y();
        }
        // The union of the listed cells is the only area allowed to change.
        expectOnlyInside(src, out, k.cells, k.what);
    }
}

TEST(RedactMosaic, BoxesTooSmallOrOutsideLeaveTheImageAlone)
{
    const QImage src = gradient(50, 40);
    const QList<QRectF> boxes{
        QRectF(10, 10, 2, 20),    // 2 wide
        QRectF(10, 10, 20, 1.5),  // 2 high once whole
        QRectF(48, 5, 10, 10),    // 2 wide after clipping
        QRectF(60, 60, 10, 10),   // outside
        QRectF(qQNaN(), 0, 10, 10),
        QRectF(0, 0, 1e300, 1e300),   // huge: the whole image, without overflow
    };
    // Only the first five boxes go to pixelate; the huge box is checked through mosaicArea, which
    // must clamp it to the image instead of overflowing.
    const QImage out = pixelate(src, boxes.mid(0, 5));
    EXPECT_EQ(out, src);
    EXPECT_EQ(mosaicArea(boxes[5], src.size()), src.rect());
}

// The 28 x 28 box splits into four 14 x 14 cells. Pixel (5, 5) lies only in its top-left cell,
// while (20, 20) also lies in the second box.
TEST(RedactMosaic, OverlappingBoxesSampleTheUntouchedImageAndTheLaterOneWins)
{
    const QImage src = gradient(60, 60);
    const QImage out = pixelate(src, {QRectF(0, 0, 28, 28), QRectF(14, 14, 14, 14)});
    // the overlap shows the second box's cell, taken from the source, not from the first box's mosaic
    EXPECT_EQ(out.pixel(20, 20), mean(src, QRect(14, 14, 14, 14)));
    EXPECT_EQ(out.pixel(5, 5), mean(src, QRect(0, 0, 14, 14)));
}

// The fill is uniform, so alpha must survive exactly; red may drift by 2 through
// premultiplication.
TEST(RedactMosaic, TransparentImagesKeepTheirAlphaAndNoBoxesChangeNothing)
{
    QImage src(20, 20, QImage::Format_ARGB32);
    src.fill(qRgba(200, 100, 0, 128));
    const QImage out = pixelate(src, {QRectF(0, 0, 20, 20)});
    EXPECT_EQ(out.pixelColor(5, 5).alpha(), 128);
    EXPECT_NEAR(out.pixelColor(5, 5).red(), 200, 2);
    const QImage plain = gradient(30, 30);
    // An empty box list gives back an equal image, and a null image stays null.
    EXPECT_EQ(pixelate(plain, {}), plain);
    EXPECT_TRUE(pixelate(QImage(), {QRectF(0, 0, 5, 5)}).isNull());
}

// Item coordinates are centres. The address at (500, 300), 3 wide, becomes a box 80 wide from 460
// to 540. The flat one at y 50, 4 high, becomes 22 high from 39. "Save" matches no rule and gives
// no box, and boxes are not clipped at the image edge (-4.5 stays).
TEST(RedactMosaic, TextBoxesCoverRecognisedTextsThatARuleChanges)
{
    // The character classes hold only capitals but must match lower-case addresses, so the
    // compiled rule ignores case.
    QList<RedactRule> rules{compileRedactRule(R"([A-Z0-9.]+@[A-Z0-9.]+\.[A-Z]{2,})", "test")};
    const QList<OcrTextItem> items{
        {"mail a@b.cn", 500, 300, 3, 10},      // narrow: 80 across
        {"Save", 100, 100, 40, 12},            // nothing to hide
        {"x@y.org", 200, 50, 60, 4},           // flat: 22 down
        {"c@d.io", 10.5, 20.5, 30, 14},
    };
    const QList<QRectF> boxes = textRedactionBoxes(items, rules);
    EXPECT_EQ(boxes, (QList<QRectF>{QRectF(460, 295, 80, 10), QRectF(170, 39, 60, 22), QRectF(-4.5, 13.5, 30, 14)}));
}
