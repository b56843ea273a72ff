#include "canvas/AnnotationView.h"
#include "canvas/RepaintRegion.h"
#include <QAbstractButton>
#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

AnnotationView::AnnotationView(const QRectF& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame.toAlignedRect());
    boundsSize = frame.size();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);   // hover arrives whether or not a button is down
    setAttribute(Qt::WA_TranslucentBackground);
    holdToTalk_ = new HoldToTalk(this);
    wireHoldToTalk();
}

AnnotationView::~AnnotationView()
{
    // the base class still moves the focus while it tears down, and the field's signals must not reach this
    // view by then
    if (noteField)
        noteField->disconnect(this);
}

QPointF AnnotationView::toWidget(QPointF viewPoint) const
{
    return QPointF(viewPoint.x(), boundsSize.height() - viewPoint.y());
}

QRectF AnnotationView::toWidget(const QRectF& viewRect) const
{
    const QRectF r = viewRect.normalized();
    return QRectF(r.x(), boundsSize.height() - r.y() - r.height(), r.width(), r.height());
}

QPointF AnnotationView::toView(QPointF widgetPoint) const
{
    return QPointF(widgetPoint.x(), boundsSize.height() - widgetPoint.y());
}

void AnnotationView::requestRedraw()
{
    update();
}

void AnnotationView::requestRedrawRect(const QRectF& viewRect)
{
    // callouts that moved because of this change are repainted too, at their old and new places
    update(toWidget(redrawRectWithCallouts(*this, viewRect)).toAlignedRect());
}

void AnnotationView::resizeEvent(QResizeEvent* event)
{
    boundsSize = event->size();
    QWidget::resizeEvent(event);
}

void AnnotationView::flashBubble(const QString& text)
{
    showMessage(text, 1500);
}

void AnnotationView::showMessage(const QString& text, int ms)
{
    flashText = text;
    // a persistent message stays until the next one replaces it or it is cleared
    flashUntil = QDateTime::currentDateTime().addMSecs(ms > 0 ? ms : 24LL * 3600 * 1000);
    requestRedraw();
    // The pill goes once its time has passed; this repaint takes it away.
    if (ms > 0)
        QTimer::singleShot(ms + 100, this, [this] {
            if (!flashText || QDateTime::currentDateTime() >= flashUntil)
                clearMessage();
        });
}

void AnnotationView::clearMessage()
{
    flashText.reset();
    requestRedraw();
}

void AnnotationView::showWaitCue(const QString& text)
{
    waitText = text;
    for (QAbstractButton* b : {doneBtn.data(), runCliBtn.data()})
        if (b)
            b->setEnabled(false);
    requestRedraw();
    // Painted now: the wait runs the main loop only in slices.
    repaint();
}

void AnnotationView::clearWaitCue()
{
    waitText.reset();
    for (QAbstractButton* b : {doneBtn.data(), runCliBtn.data()})
        if (b)
            b->setEnabled(true);
    requestRedraw();
}

CanvasModel::Poster AnnotationView::weakPoster()
{
    QPointer<AnnotationView> self(this);
    return [self](std::function<void(CanvasModel*)> work) {
        QMetaObject::invokeMethod(
            qApp, [self, work = std::move(work)] { work(self.data()); }, Qt::QueuedConnection);
    };
}
