/*
 * Checks that IdleRelease runs its callback once after notePass calls stop for longer than its
 * delay, never while they keep coming, and never after the object is destroyed.
 */
#include "canvas/IdleRelease.h"
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(IdleRelease, ReleasesOnlyAfterPassesStop)
{
    int releases = 0;
    IdleRelease idle([&releases] { ++releases; }, 60);
    for (int i = 0; i < 5; ++i) {
        // Passes every 30 ms keep the 60 ms delay from running out.
        idle.notePass();
        QTest::qWait(30);
    }
    EXPECT_EQ(releases, 0) << "passes keep coming";
    EXPECT_TRUE(QTest::qWaitFor([&releases] { return releases == 1; }, 2000));
    QTest::qWait(150);
    EXPECT_EQ(releases, 1) << "one release per idle spell";
}

TEST(IdleRelease, NothingRunsAfterItsOwnerIsGone)
{
    int releases = 0;
    auto idle = std::make_unique<IdleRelease>([&releases] { ++releases; }, 30);
    idle->notePass();
    idle.reset();
    QTest::qWait(100);
    EXPECT_EQ(releases, 0);
}
