/*
 * Checks the defaults of the record types, and that an ActionItem, a std::variant of records,
 * holds its own copy.
 */
#include "core/ActionItem.h"
#include "core/AppInfo.h"
#include "core/WindowInfo.h"
#include <gtest/gtest.h>

TEST(Records, PinDefaults)
{
    const PinRecord pin(3, 10, 20, QStringLiteral("OCR…"));
    EXPECT_EQ(pin.anchorKind, "viewport");
    EXPECT_EQ(pin.anchorDX, 0);
    EXPECT_EQ(pin.anchorDY, 0);
    // Every optional field of a new PinRecord starts empty.
    EXPECT_FALSE(pin.anchorKey || pin.anchorNote || pin.note || pin.windowOwner || pin.windowTitle ||
                 pin.windowFrame || pin.pageInfo || pin.scroll);
    EXPECT_EQ(pin.pinType, "bug");
    EXPECT_EQ(pin.status, "open");
}

TEST(Records, EmptyValues)
{
    const ScrollSample s;
    EXPECT_TRUE(s.v == 0 && s.vMin == 0 && s.vMax == 0 && !s.hasV && s.h == 0 && s.hMin == 0 && s.hMax == 0 && !s.hasH);
    const AppInfo app;
    EXPECT_FALSE(app.bundleId || app.name || app.path);
    EXPECT_EQ(app.pid, 0);
    const WindowInfo w;
    EXPECT_FALSE(w.title || w.framePx);
}

TEST(Records, ActionItemCarriesItsRecordByValue)
{
    PinRecord pin(1, 0, 0, {});
    // The variant copies pin, so setting pin.note afterwards leaves the item's note empty.
    ActionItem item = pin;
    pin.note = QStringLiteral("changed later");
    EXPECT_FALSE(std::get<PinRecord>(item).note);
    EXPECT_EQ(actionItemId(ActionItem(BoxRecord{7, 0, 0, 1, 1, "red", 2, "rect", {}})), 7);
    // Index 3 makes TextRecord the variant's fourth alternative; reordering the alternatives
    // changes it.
    EXPECT_EQ(ActionItem(TextRecord{}).index(), 3u);
}
