/*
 * Tests BridgeServer::pickBest, which picks one hit answer for a global pin point and reports each
 * decision through a logging callback. The pick helper collects those lines with the result, so
 * each test can check both. The filters run in this order: non-hits are ignored, then hits lacking
 * numeric window fields are dropped, then windows not containing the pin. Visible answers are
 * preferred; when none is visible, all are kept. Among those left, the window whose centre is
 * nearest the frame's centre wins.
 */
#include "bridge/BridgeServer.h"
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {
// Every field pickBest reads is filled in. The url is derived from the key so log lines name the
// answer, and clientX and dpr are there to be copied into the result.
QJsonObject hit(double x, double y, double w, double h, const QString& key, const QString& visibility = "visible")
{
    return QJsonObject{{"hit", true},      {"winScreenX", x}, {"winScreenY", y},         {"outerW", w},
                       {"outerH", h},      {"key", key},      {"url", "http://p/" + key}, {"visibility", visibility},
                       {"clientX", 10},    {"dpr", 2}};
}

struct Pick {
    std::optional<QJsonObject> result;
    QStringList lines;
};

// frame is a rectangle relative to a screen whose global origin is (cgX, cgY).
Pick pick(const QList<QJsonObject>& answers, int gx, int gy, std::optional<QList<int>> frame = std::nullopt, int cgX = 0,
          int cgY = 0)
{
    Pick p;
    // The callback appends each line in the order pickBest emits it.
    p.result = BridgeServer::pickBest(answers, gx, gy, frame, cgX, cgY, [&](const QString& l) { p.lines << l; });
    return p;
}

QString keyOf(const Pick& p)
{
    return p.result ? p.result->value("key").toString() : QString("<none>");
}

TEST(BridgePick, NoHitsNoResultAndNoEndLine)
{
    // "hit" must be the boolean true; the integer 1 does not count. With no hits, not even the END
    // line is logged.
    const Pick p = pick({QJsonObject{{"hit", false}, {"key", "a"}}, QJsonObject{{"hit", 1}, {"key", "b"}}}, 5, 5);
    EXPECT_FALSE(p.result);
    EXPECT_TRUE(p.lines.isEmpty());
}

// Bounds include both edges: x runs 100..150 (100+50) and y 200..260 (200+60). So (150,260) is
// inside and x=151 is out.
TEST(BridgePick, BoundsAreInclusiveAndOutsideHitsAreLogged)
{
    EXPECT_EQ(keyOf(pick({hit(100, 200, 50, 60, "edge")}, 100, 200)), "edge");
    EXPECT_EQ(keyOf(pick({hit(100, 200, 50, 60, "edge")}, 150, 260)), "edge");
    const Pick out = pick({hit(100, 200, 50, 60, "far")}, 151, 260);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.lines, QStringList{"tavu-bridge pick: pin(gx=151,gy=260) outside js win [100,200 50x60] url=http://p/far"});
}

// A missing or text-valued window field drops the answer, and an absent url is logged as "nil".
// END counts all four hits, but only d reaches the pool.
TEST(BridgePick, HitsWithoutWindowFieldsAreDropped)
{
    QJsonObject noWidth = hit(0, 0, 10, 10, "a");
    noWidth.remove("outerW");
    QJsonObject textX = hit(0, 0, 10, 10, "b");
    textX["winScreenX"] = "0";
    QJsonObject noUrl = hit(0, 0, 10, 10, "c");
    noUrl.remove("url");
    noUrl.remove("outerH");
    const Pick p = pick({noWidth, textX, noUrl, hit(0, 0, 10, 10, "d")}, 5, 5);
    EXPECT_EQ(keyOf(p), "d");
    ASSERT_GE(p.lines.size(), 3);
    EXPECT_EQ(p.lines[0], "tavu-bridge pick: hit answer missing win fields: url=http://p/a");
    EXPECT_EQ(p.lines[1], "tavu-bridge pick: hit answer missing win fields: url=http://p/b");
    EXPECT_EQ(p.lines[2], "tavu-bridge pick: hit answer missing win fields: url=nil");
    EXPECT_EQ(p.lines.last(), "tavu-bridge pick: END hits=4 pool=1 vis=1 bestKey=d url=http://p/d");
}

TEST(BridgePick, VisibleAnswersWinOverHiddenOnes)
{
    const Pick p = pick({hit(0, 0, 100, 100, "hidden", "hidden"), hit(0, 0, 100, 100, "shown")}, 5, 5);
    EXPECT_EQ(keyOf(p), "shown");
    EXPECT_EQ(p.lines, (QStringList{"tavu-bridge pick: dropped 1 hidden answer(s) by visibility, 1 left",
                                    "tavu-bridge pick: END hits=2 pool=2 vis=1 bestKey=shown url=http://p/shown"}));
}

// No answer is visible, so both stay. The frame centre is (250,50). wide spans 0..300 with centre
// 150, 100 away; near spans 190..310 with centre 250, 0 away, so near wins.
TEST(BridgePick, WithoutVisibleAnswersGeometryDecides)
{
    const QList<int> frame{200, 0, 100, 100};
    const Pick p = pick({hit(0, 0, 300, 100, "wide", "hidden"), hit(190, 0, 120, 100, "near", "prerender")}, 250, 50, frame);
    EXPECT_EQ(keyOf(p), "near");
    EXPECT_EQ(p.lines.first(), QString::fromUtf8("tavu-bridge pick: no visible answer among 2 \xe2\x80\x94 fallback geometry-only"));
}

// The frame lies at global 1100..1300, centre (1200,50). near's centre is (1200,50) and far's is
// (1960,540). left (centre 1190) and right (centre 1210) are both 10 away, so arrival order breaks
// the tie.
TEST(BridgePick, NearestWindowCentreWinsAndTiesKeepTheFirst)
{
    // Window under the pin: x 100..300 relative to a screen whose origin is at global (1000, 0).
    const QList<int> frame{100, 0, 200, 100};
    const auto far = hit(1000, 0, 1920, 1080, "far");
    const auto near = hit(1100, 0, 200, 100, "near");
    EXPECT_EQ(keyOf(pick({far, near}, 1150, 50, frame, 1000, 0)), "near");
    EXPECT_EQ(keyOf(pick({near, far}, 1150, 50, frame, 1000, 0)), "near");
    // Equal distance: the first to arrive.
    EXPECT_EQ(keyOf(pick({hit(1090, 0, 200, 100, "left"), hit(1110, 0, 200, 100, "right")}, 1150, 50, frame, 1000, 0)),
              "left");
    // No usable frame: the first pool answer.
    EXPECT_EQ(keyOf(pick({far, near}, 1150, 50)), "far");
    // A frame with only three numbers is treated as no frame.
    EXPECT_EQ(keyOf(pick({far, near}, 1150, 50, QList<int>{100, 0, 200}, 1000, 0)), "far");
}

// The result is rebuilt with exactly these keys. Any key the answer lacks becomes null, and hit,
// window fields and "extra" are not carried over.
TEST(BridgePick, RecordHoldsExactlyTheFourteenKeys)
{
    QJsonObject a{{"hit", true}, {"winScreenX", 0}, {"winScreenY", 0}, {"outerW", 10}, {"outerH", 10},
                  {"url", "http://x"}, {"key", "k1"}, {"extra", 1}};
    const Pick p = pick({a}, 1, 1);
    ASSERT_TRUE(p.result);
    const QStringList keys{"url", "title", "clientX", "clientY", "pageX", "pageY", "scrollY",
                           "viewportW", "viewportH", "key", "field", "value", "text", "dpr"};
    EXPECT_EQ(p.result->size(), 14);
    for (const QString& k : keys) {
        ASSERT_TRUE(p.result->contains(k)) << k.toStdString();
        if (k == "url")
            EXPECT_EQ(p.result->value(k), QJsonValue("http://x"));
        else if (k == "key")
            EXPECT_EQ(p.result->value(k), QJsonValue("k1"));
        else
            EXPECT_TRUE(p.result->value(k).isNull()) << k.toStdString();
    }
    // Values of any JSON type pass through unchanged.
    a["value"] = QJsonArray{1, "two"};
    EXPECT_EQ(pick({a}, 1, 1).result->value("value"), QJsonValue(QJsonArray{1, "two"}));
}
} // namespace
