// The canvas widget's anchor operations over the fake accessibility tree: when it probes, how the open note
// editor fares, and when following redraws.
#include "canvas/AnnotationView.h"
#include "canvas/NoteField.h"
#include "FakeCanvasHost.h"
#include "fakes/FakePlatform.h"
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts requestRedraw calls and still forwards each one, so a test can tell whether following
// anchors changed anything on screen.
class RedrawCountingView : public AnnotationView {
public:
    using AnnotationView::AnnotationView;
    int redraws = 0;
    void requestRedraw() override
    {
        ++redraws;
        AnnotationView::requestRedraw();
    }
};

// Each test starts with a trusted fake accessibility tree holding one button titled Apply at
// global (90, 40), sized 60 x 20. The host window covers the whole 1000 x 800 view, the nearby
// text is empty, and the view is wired to a host at scale 1 and origin 0.
class CanvasAnchorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.nearby.clear();
        host.window = WindowCandidate{QStringLiteral("Editor"), QStringLiteral("main.cpp"), {0, 0, 1000, 800}};
        platform.accessibility->isTrusted = true;
        button = platform.accessibility->add(QRectF(90, 40, 60, 20), QStringLiteral("AXButton"));
        button->attrs.insert(AxAttribute::Title, QStringLiteral("Apply"));
        view.controller = &host;
    }
    const PinRecord& pin(int i) const { return std::get<PinRecord>(view.items[i]); }

    FakePlatform platform;
    FakeCanvasHost host;
    RedrawCountingView view{QRectF(0, 0, 1000, 800)};
    std::shared_ptr<FakeAccessibility::Node> button;
};

TEST_F(CanvasAnchorsTest, PinOnAnElementTakesItsAnchorAndText)
{
    view.debugAddPin(QPointF(100, 750));   // view points from the bottom left: pixel (100, 50)
    EXPECT_EQ(pin(0).anchorKind, QStringLiteral("ax"));
    EXPECT_EQ(pin(0).anchorKey, QStringLiteral("AXButton"));
    // The pin's pixel (100, 50) less the button's corner (90, 40) gives the offset 10, 10.
    EXPECT_EQ(pin(0).anchorDX, 10);
    EXPECT_EQ(pin(0).anchorDY, 10);
    // With the host's nearby text cleared, the button's title becomes the pin's nearby text.
    EXPECT_EQ(pin(0).ocrNearby, QStringLiteral("Apply"));
    EXPECT_TRUE(view.pinAnchors.axByPin.contains(pin(0).id));
}

TEST_F(CanvasAnchorsTest, NoProbeWithoutTrustControllerOrForABrowserWindow)
{
    platform.accessibility->isTrusted = false;
    view.debugAddPin(QPointF(100, 750));
    platform.accessibility->isTrusted = true;
    host.window->owner = QStringLiteral("Google Chrome");
    view.debugAddPin(QPointF(100, 750));
    view.controller = nullptr;
    // With no controller this call must not probe either, so the hit count stays at zero.
    view.rememberAnchor(1, 100, 50, std::nullopt);
    EXPECT_EQ(platform.accessibility->hits, 0);
    EXPECT_EQ(pin(0).anchorKind, QStringLiteral("viewport"));
    EXPECT_EQ(pin(1).anchorKind, QStringLiteral("viewport"));
}

TEST_F(CanvasAnchorsTest, OpenNoteEditorIsFocusedAgainAndSettlesAfterTheProbe)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.debugAddPin(QPointF(300, 300));
    auto* field = new NoteField(-1, &view);
    field->show();
    view.noteField = field;
    view.noteEditLive = true;
    view.rememberAnchor(pin(0).id, 100, 50, host.window);
    EXPECT_FALSE(view.noteEditLive);   // a focus change during the probe commits nothing
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.noteEditLive; }, 1000));
    EXPECT_EQ(pin(0).anchorKind, QStringLiteral("ax"));

    // another editor replaced the field meanwhile: the old settle step leaves the new one alone
    view.rememberAnchor(pin(0).id, 100, 50, host.window);
    auto* other = new NoteField(-1, &view);
    view.noteField = other;
    // Long enough for the pending settle step to run; it finds another field in place and leaves
    // noteEditLive false.
    QTest::qWait(120);
    EXPECT_FALSE(view.noteEditLive);
}

TEST_F(CanvasAnchorsTest, FollowingRedrawsOnlyWhenAPinMovedAndWaitsForADraft)
{
    view.debugAddPin(QPointF(100, 750));
    // Cleared after placing, so only redraws caused by following are counted.
    view.redraws = 0;
    view.followAnchors();
    EXPECT_EQ(view.redraws, 0);

    button->attrs.insert(AxAttribute::Frame, QRectF(190, 40, 60, 20));
    view.draftFrom = QPointF(1, 1);
    view.followAnchors();
    // While a draft is in progress the pin keeps its place, even though the button moved 100
    // points.
    EXPECT_EQ(pin(0).x, 100);
    view.draftFrom.reset();
    view.followAnchors();
    // Once the draft ends the pin follows: the button's new corner 190 plus the offset 10 gives
    // 200, with one redraw for the one move.
    EXPECT_EQ(pin(0).x, 200);
    EXPECT_EQ(view.redraws, 1);
}

} // namespace
