/*
 * Checks that WheelClicks turns wheel deltas into whole clicks of 120 units per axis. Each add
 * call returns only the clicks it completes and carries the remainder to later calls.
 */
#include "platform/WheelClicks.h"
#include <gtest/gtest.h>
#include <vector>

namespace {
struct WheelCase {
    const char* name;
    std::vector<QPoint> deltas;
    QPoint clicks;   // summed over all deltas
};

class WheelClicksTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelClicksTest, SendsWholeClicksAndKeepsTheRest)
{
    WheelClicks w;
    QPoint total;
    for (const QPoint d : GetParam().deltas)
        total += w.add(d);
    EXPECT_EQ(total, GetParam().clicks);
}

// In turning_back_drops_the_rest, the 100 left over is dropped when the direction reverses, so
// -100 then -20 reach -120 for one click down. In huge_delta_no_overflow, 2147483647 + 119 =
// 2147483766 units give 17895698 clicks, which counts the sum as if it did not wrap at the int
// limit.
INSTANTIATE_TEST_SUITE_P(Deltas, WheelClicksTest,
    ::testing::Values(
        WheelCase{"eight_small_steps_one_click", std::vector<QPoint>(8, QPoint(0, 15)), QPoint(0, 1)},
        WheelCase{"seven_small_steps_nothing_yet", std::vector<QPoint>(7, QPoint(0, 15)), QPoint(0, 0)},
        WheelCase{"one_notch", {QPoint(0, 120)}, QPoint(0, 1)},
        WheelCase{"two_notches_at_once", {QPoint(0, 240)}, QPoint(0, 2)},
        WheelCase{"down_is_negative", {QPoint(0, -240)}, QPoint(0, -2)},
        WheelCase{"remainder_carries", {QPoint(0, 100), QPoint(0, 100), QPoint(0, 40)}, QPoint(0, 2)},
        WheelCase{"turning_back_drops_the_rest", {QPoint(0, 100), QPoint(0, -100), QPoint(0, -20)}, QPoint(0, -1)},
        WheelCase{"axes_apart", {QPoint(60, 120), QPoint(60, 0)}, QPoint(1, 1)},
        WheelCase{"huge_delta_no_overflow", {QPoint(0, 2147483647), QPoint(0, 119)}, QPoint(0, 17895698)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WheelClicks, EachStepGivesItsOwnClickOnlyWhenTheSumCrosses)
{
    WheelClicks w;
    std::vector<int> perStep;
    for (int i = 0; i < 16; ++i)
        perStep.push_back(w.add(QPoint(0, 15)).y());
    // Eight steps of 15 make 120, so the click comes on the 8th and 16th add, and every other call
    // returns 0.
    const std::vector<int> expected{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(perStep, expected);
}
}  // namespace
