// The overlay window and the canvas widget around the model.
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "canvas/DragBar.h"
#include "fakes/FakePlatform.h"
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(AnnotationWindow, CoversTheFrameWithOneCanvas)
{
    FakePlatform platform;
    // A frame with a negative y and an x beyond the first display. The window takes it exactly,
    // and its canvas fills it from (0, 0).
    AnnotationWindow window(QRectF(1440, -200, 1920, 1080));
    EXPECT_EQ(window.geometry(), QRect(1440, -200, 1920, 1080));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    // The overlay is prepared once, and the window is not click-through, so it takes the pointer.
    EXPECT_EQ(platform.overlay->prepared, 1);
    EXPECT_FALSE(platform.overlay->clickThrough(&window));

    AnnotationView* view = window.tavuView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(view->boundsSize, QSizeF(1920, 1080));
    EXPECT_EQ(view->nextId, 1);
    EXPECT_EQ(view->drawMode, 1);
    EXPECT_EQ(view->curColor, QStringLiteral("red"));
    EXPECT_EQ(view->curWidth, 4);
    // The canvas starts without a controller, so it converts at scale one until one is attached.
    EXPECT_EQ(view->controller, nullptr);
    EXPECT_TRUE(view->items.isEmpty());
    EXPECT_EQ(view->noteField, nullptr);
    // A flash deadline at the epoch is already past, so no bubble shows.
    EXPECT_EQ(view->flashUntil, QDateTime::fromMSecsSinceEpoch(0));
}

TEST(AnnotationView, FlipsBetweenViewPointsAndWidgetCoordinates)
{
    AnnotationView view(QRectF(0, 0, 400, 300));
    // View y counts from the bottom: 300 - 290 = 10. For the rectangle, the top in widget
    // coordinates is 300 - (250 + 40) = 10.
    EXPECT_EQ(view.toWidget(QPointF(10, 290)), QPointF(10, 10));
    EXPECT_EQ(view.toView(QPointF(10, 10)), QPointF(10, 290));
    EXPECT_EQ(view.toWidget(QRectF(10, 250, 100, 40)), QRectF(10, 10, 100, 40));
    view.show();
    view.resize(400, 500);
    QApplication::processEvents();
    // A resize updates boundsSize, so the flip now uses 500.
    EXPECT_EQ(view.boundsSize, QSizeF(400, 500));
    EXPECT_EQ(view.toView(QPointF(0, 0)), QPointF(0, 500));
}

TEST(AnnotationView, FlashBubbleReplacesTextAndDeadline)
{
    AnnotationView view(QRectF(0, 0, 400, 300));
    const QDateTime before = QDateTime::currentDateTime();
    view.flashBubble(QStringLiteral("one"));
    view.flashBubble(QStringLiteral("two"));
    EXPECT_EQ(view.flashText, QStringLiteral("two"));
    // The deadline is 1500 ms after the last call, bracketed by the times taken before and after
    // it.
    EXPECT_GE(view.flashUntil, before.addMSecs(1500));
    EXPECT_LE(view.flashUntil, QDateTime::currentDateTime().addMSecs(1500));
}

TEST(AnnotationView, WebAnswerAfterTheCanvasIsGoneFindsNoCanvas)
{
    auto* view = new AnnotationView(QRectF(0, 0, 400, 300));
    CanvasModel::Poster post = view->weakPoster();
    bool ran = false;
    // A non-null dummy, so a null afterwards shows that the callback ran and was given nullptr.
    CanvasModel* seen = reinterpret_cast<CanvasModel*>(1);
    post([&](CanvasModel* canvas) {
        ran = true;
        seen = canvas;
    });
    delete view;
    QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
    EXPECT_EQ(seen, nullptr);

    AnnotationView alive(QRectF(0, 0, 400, 300));
    alive.items = {PinRecord(1, 0, 0, QString())};
    alive.weakPoster()([](CanvasModel* canvas) {
        canvas->webBackfill(0, 1, QJsonObject{{QStringLiteral("key"), QStringLiteral("k")}});
    });
    // The posted callable runs on a later turn of the event loop, so the backfill has not happened
    // right after posting.
    EXPECT_EQ(std::get<PinRecord>(alive.items[0]).anchorKind, QStringLiteral("viewport"));   // not before the next turn
    QTRY_COMPARE_WITH_TIMEOUT(std::get<PinRecord>(alive.items[0]).anchorKind, QStringLiteral("web"), 5000);
}

TEST(DragBar, FollowsThePointerInsideItsParent)
{
    QWidget parent;
    parent.resize(800, 600);
    DragBar bar(&parent);
    bar.setGeometry(100, 100, 200, 40);
    // The press at (10, 5) records the grab point. The move to (30, 10) shifts the bar by (20, 5),
    // to (120, 105).
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_TRUE(bar.dragOrigin.has_value());
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), bar.mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    EXPECT_EQ(bar.pos(), QPoint(120, 105));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(bar.dragOrigin.has_value());
}
