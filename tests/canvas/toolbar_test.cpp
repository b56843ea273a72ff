// The toolbar as data: control frames from the running x, the bar's and the hint pill's places, tags and keys.
#include "canvas/ToolbarLayout.h"
#include "core/Localization.h"
#include "support/TestEnv.h"
#include <gtest/gtest.h>

// Tools start at x 10 and step 38 (34 wide, 4 apart). A divider sits 8 after the last control of a
// group, and the next group starts 8 after the divider's 1-pixel width, e.g. 234 + 8 = 242 and 242
// + 1 + 8 = 251.
TEST(ToolbarLayout, ControlsFollowTheRunningX)
{
    using Kind = ToolbarControl::Kind;
    struct Expected {
        Kind kind;
        QRectF frame;
        int tag;
    };
    // Colour dots step 26 and sit at y 14, so their centre at 24 lines up with the 32-high buttons
    // at y 8 and the dividers at y 12; width buttons step 34.
    const QList<Expected> expected = {
        {Kind::Tool, {10, 8, 34, 32}, 20},      {Kind::Tool, {48, 8, 34, 32}, 21},
        {Kind::Tool, {86, 8, 34, 32}, 22},      {Kind::Tool, {124, 8, 34, 32}, 23},
        {Kind::Tool, {162, 8, 34, 32}, 24},     {Kind::Tool, {200, 8, 34, 32}, 25},
        {Kind::Divider, {242, 12, 1, 24}, 0},   {Kind::ColorDot, {251, 14, 20, 20}, 1},
        {Kind::ColorDot, {277, 14, 20, 20}, 2}, {Kind::ColorDot, {303, 14, 20, 20}, 3},
        {Kind::Width, {335, 8, 30, 32}, 11},    {Kind::Width, {369, 8, 30, 32}, 12},
        {Kind::Width, {403, 8, 30, 32}, 13},    {Kind::Divider, {441, 12, 1, 24}, 0},
        {Kind::Camera, {450, 8, 36, 32}, 0},    {Kind::Divider, {494, 12, 1, 24}, 0},
        {Kind::Undo, {503, 8, 34, 32}, 0},      {Kind::Clear, {541, 8, 34, 32}, 0},
        {Kind::Discard, {579, 8, 34, 32}, 0},   {Kind::Done, {621, 8, 48, 32}, 0},
        {Kind::Run, {675, 8, 46, 32}, 0},
    };
    const QList<ToolbarControl> controls = toolbarControls();
    ASSERT_EQ(controls.size(), expected.size());
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(controls[i].kind, expected[i].kind) << i;
        EXPECT_EQ(controls[i].frame, expected[i].frame) << i;
        EXPECT_EQ(controls[i].tag, expected[i].tag) << i;
    }
    // Indices 7 and 9 are the first and last colour dots, and 12 is the last width button.
    EXPECT_EQ(controls[7].colorName, QStringLiteral("red"));
    EXPECT_EQ(controls[9].colorName, QStringLiteral("cyan"));
    EXPECT_EQ(controls[12].width, 6);
    // The last control ends at 675 + 46 = 721, and 10 more of padding gives 731.
    EXPECT_EQ(toolbarWidth(), 731);
}

TEST(ToolbarLayout, BarIsCentredButNeverLeftOfEight)
{
    // (1440 - 731) / 2 = 354.5.
    EXPECT_EQ(toolbarFrame(1440), QRectF(354.5, 16, 731, 48));
    // (700 - 731) / 2 is negative, so x is held at 8.
    EXPECT_EQ(toolbarFrame(700), QRectF(8, 16, 731, 48));   // not shrunk: it reaches past the right edge
}

TEST(ToolbarLayout, HintPillWidthAndPlace)
{
    struct Case {
        const char* name;
        double textWidth, canvasWidth;
        QRectF expected;
    };
    // Pills are 24 high at y 72 and at least 220 wide. A longer text gives ceil(299.2) + 28 = 328,
    // centred at (1440 - 328) / 2 = 556. On a 200-wide canvas the pill is cut to 200 - 24 = 176 at
    // x 12.
    const QList<Case> cases = {
        {"short hint: 220 wide", 100, 1440, {610, 72, 220, 24}},
        {"long hint: ceil + 28", 299.2, 1440, {556, 72, 328, 24}},
        {"narrow canvas", 100, 200, {12, 72, 176, 24}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hintPillFrame(c.textWidth, c.canvasWidth), c.expected) << c.name;
}

TEST(ToolbarLayout, MessagePillNeverCoversTheHintPillOrTheBar)
{
    // Covers short and wide texts, a tall text on a 700 canvas where the bar reaches past the
    // edge, and a canvas narrower than the minimum hint width.
    const QList<std::pair<QSizeF, double>> cases = {
        {{120, 16}, 1440}, {{700, 16}, 1440}, {{400, 30}, 700}, {{60, 16}, 200}};
    for (const auto& [text, width] : cases) {
        const QRectF msg = messagePillFrame(text, width);
        EXPECT_FALSE(msg.intersects(hintPillFrame(text.width(), width))) << text.width() << " " << width;
        EXPECT_FALSE(msg.intersects(toolbarFrame(width))) << text.width() << " " << width;
        EXPECT_DOUBLE_EQ(msg.center().x(), width / 2);
        EXPECT_EQ(msg.size(), text + QSizeF(16, 8));
    }
}

TEST(ToolbarLayout, TagsMapOnlyTheToolbarsOwnButtons)
{
    // Colour tags are 1 to 3 and width tags 11 to 13; a tag from the other range maps to nothing.
    EXPECT_EQ(colorForTag(1), QStringLiteral("red"));
    EXPECT_EQ(colorForTag(2), QStringLiteral("yellow"));
    EXPECT_EQ(colorForTag(3), QStringLiteral("cyan"));
    EXPECT_EQ(colorForTag(0), std::nullopt);
    EXPECT_EQ(colorForTag(11), std::nullopt);
    EXPECT_EQ(widthForTag(11), 2);
    EXPECT_EQ(widthForTag(12), 4);
    EXPECT_EQ(widthForTag(13), 6);
    EXPECT_EQ(widthForTag(3), std::nullopt);
    // The drawn bar thickness differs from the stroke width: 2 draws 1.8 and 6 draws 6.5.
    EXPECT_EQ(strokeBarThickness(2), 1.8);
    EXPECT_EQ(strokeBarThickness(6), 6.5);
    EXPECT_EQ(colorTooltipKey(QStringLiteral("yellow")), QStringLiteral("color.yellow"));
    // An unknown colour name is its own key.
    EXPECT_EQ(colorTooltipKey(QStringLiteral("mauve")), QStringLiteral("mauve"));
    EXPECT_EQ(widthTooltipKey(2), QStringLiteral("width.thin"));
    // 5 is not one of the three widths, yet it still maps to the medium key.
    EXPECT_EQ(widthTooltipKey(5), QStringLiteral("width.medium"));
    EXPECT_EQ(toolTooltipKey(4), QStringLiteral("spot"));
}

TEST(ToolbarLayout, ModeHintIsTheLocalisedHintOfTheMode)
{
    ScopedEnv env;
    env.set("QUILLFEN_LANG", QStringLiteral("en"));
    // Modes 0 to 5 are the six tools. Each must have a catalogue entry, which the inequality with
    // the raw key shows.
    for (int mode = 0; mode <= 5; ++mode) {
        EXPECT_EQ(modeHint(mode), quillfenText(toolHintKey(mode))) << mode;
        EXPECT_FALSE(modeHint(mode).isEmpty()) << mode;
        EXPECT_NE(modeHint(mode), toolHintKey(mode)) << mode;   // found in the catalogue
    }
    // Modes outside 0 to 5 give an empty hint.
    EXPECT_EQ(modeHint(-1), QString());
    EXPECT_EQ(modeHint(6), QString());
    EXPECT_NE(modeHint(0), modeHint(4));
}
