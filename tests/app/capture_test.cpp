/*
 * Table tests for choosing the display to capture, the pixel size to request and the scale factors
 * that decide whether marks are rescaled after a capture. Each case carries its name into the
 * failure message.
 */
#include "platform/DisplayChoice.h"
#include "app/ShotScale.h"
#include <gtest/gtest.h>

namespace {
// A 1512 x 982 laptop with id 7 and a 1920 x 1080 monitor with id 9 placed to its right. The last
// field is the value 2.0 or 1.0.
const QList<DisplayInfo> kTwoDisplays{
    {7, QStringLiteral("laptop"), QRectF(0, 0, 1512, 982), 2.0},
    {9, QStringLiteral("monitor"), QRectF(1512, 0, 1920, 1080), 1.0},
};
}

TEST(CaptureDisplayChoice, PicksByIdThenSizeThenFirst)
{
    struct Case { const char* name; quint32 id; QSizeF wanted; std::optional<quint32> chosen; };
    // The order is: a known id wins, then a display within less than 2 points on both sides, then
    // the first display. For example, 1921.99 x 1078.01 is 1.99 off on each side and picks the
    // monitor. 1922 is exactly 2 off and falls back to the laptop.
    const Case cases[] = {
        {"id wins over size", 7, {1920, 1080}, 7},
        {"id 0 falls to size", 0, {1920, 1080}, 9},
        {"unknown id falls to size", 42, {1512, 982}, 7},
        {"size just under 2 points off", 0, {1921.99, 1078.01}, 9},
        {"exactly 2 points off is no match", 0, {1922, 1080}, 7},
        {"one side off is no match", 0, {1920, 1090}, 7},
    };
    for (const Case& c : cases) {
        const auto d = chooseCaptureDisplay(kTwoDisplays, c.id, c.wanted);
        ASSERT_TRUE(d.has_value()) << c.name;
        EXPECT_EQ(d->id, *c.chosen) << c.name;
    }
    // An empty display list gives no display at all.
    EXPECT_FALSE(chooseCaptureDisplay({}, 7, {1920, 1080}).has_value());
}

TEST(CaptureDisplayChoice, PixelSizeRoundsHalfAwayFromZero)
{
    EXPECT_EQ(capturePixelSize({1512, 982}, 2.0), QSize(3024, 1964));
    // 100.25 x 2 = 200.5 becomes 201, and 50.25 x 2 = 100.5 becomes 101.
    EXPECT_EQ(capturePixelSize({100.25, 50.25}, 2.0), QSize(201, 101));
    EXPECT_EQ(capturePixelSize({100.2, 50.7}, 1.0), QSize(100, 51));
    EXPECT_EQ(capturePixelSize({1920, 1080}, 1.5), QSize(2880, 1620));
    // nothing to ask the capture for
    EXPECT_FALSE(capturePixelSize({0, 1080}, 2.0).has_value());
    // 0.2 x 2 = 0.4 rounds to 0 pixels, so there is no size. NaN and a width of 2e12 pixels also
    // give no size.
    EXPECT_FALSE(capturePixelSize({0.2, 1080}, 2.0).has_value());
    EXPECT_FALSE(capturePixelSize({1920, 1080}, std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(capturePixelSize({1e12, 1080}, 2.0).has_value());
}

TEST(CaptureShotScale, FactorsUseAtLeastOnePointOfScreen)
{
    EXPECT_EQ(shotScaleFactors(3024, 1964, 1512, 982), std::make_pair(2.0, 2.0));
    EXPECT_EQ(shotScaleFactors(2880, 1800, 1512, 982).first, 2880.0 / 1512.0);
    // A screen of 0 points is treated as 1 point, so the factors equal the pixel counts, 300 and
    // 200.
    EXPECT_EQ(shotScaleFactors(300, 200, 0, 0), std::make_pair(300.0, 200.0));
}

TEST(CaptureShotScale, MarksRescaleOnlyBeyondTwoHundredths)
{
    struct Case { const char* name; double oldX, oldY, newX, newY; bool rescales; };
    // A change of 0.019 in a scale is not enough to rescale, while 0.021 is. An old scale of 0
    // never rescales, since new / old would divide by zero.
    const Case cases[] = {
        {"unchanged", 2.0, 2.0, 2.0, 2.0, false},
        {"2880 wide capture of a 1512 point screen", 2.0, 2.0, 2880.0 / 1512.0, 2.0, true},
        {"0.019 both ways is not enough", 2.0, 2.0, 2.019, 1.981, false},
        {"just over 0.02 down", 2.0, 2.0, 2.0, 1.979, true},
        {"old scale 0 never rescales", 0.0, 2.0, 1.0, 1.0, false},
        {"old scaleY 0 never rescales", 2.0, 0.0, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        const auto f = markRescale(c.oldX, c.oldY, c.newX, c.newY);
        EXPECT_EQ(f.has_value(), c.rescales) << c.name;
        if (f) {
            EXPECT_DOUBLE_EQ(f->first, c.newX / c.oldX) << c.name;
            EXPECT_DOUBLE_EQ(f->second, c.newY / c.oldY) << c.name;
        }
    }
    // 2880 / 1512 is about 1.905, and 1.905 / 2 gives about 0.952.
    const auto retina = markRescale(2.0, 2.0, 2880.0 / 1512.0, 2.0);
    ASSERT_TRUE(retina);
    EXPECT_NEAR(retina->first, 0.952, 0.001);
}
