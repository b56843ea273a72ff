/*
 * Builds the fixed-size before-and-after window for one note id. Its frames are counted from the
 * bottom left of a 980 by 460 area, and the two button clicks are passed on as the window's own
 * signals.
 */
#include "app/VerifyWindow.h"
#include "app/ScaledImageView.h"
#include "app/WindowPlan.h"
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int contentW = 980;
constexpr int contentH = 460;

QRect frame(int x, int y, int w, int h)
{
    // Flips plan coordinates against the content height. frame(20, 414, 460, 22) gets a top of 460
    // − 414 − 22 = 24, so the headings sit near the top, the views at 56 and the buttons at 412
    // near the bottom.
    return planFrame(contentH, x, y, w, h);
}
} // namespace

VerifyWindow::VerifyWindow(const QString& noteId, const QImage& before, const QImage& after, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("复核 ") + noteId);
    setFixedSize(contentW, contentH);
    // This replaces the flags given to the QWidget constructor, keeping the window type with only
    // a title and a close button among its controls.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    beforeHeading = planLabel(this, frame(20, 414, 460, 22), Qt::AlignHCenter,
                              before.isNull() ? QStringLiteral("改前（没有底图）") : QStringLiteral("改前"));
    afterHeading = planLabel(this, frame(500, 414, 460, 22), Qt::AlignHCenter, QStringLiteral("改后"));
    beforeView = new ScaledImageView(this);
    beforeView->setGeometry(frame(20, 64, 460, 340));
    beforeView->setImage(before);
    afterView = new ScaledImageView(this);
    afterView->setGeometry(frame(500, 64, 460, 340));
    afterView->setImage(after);

    confirmButton = planButton(this, frame(300, 16, 140, 32), QStringLiteral("确认修好"));
    sendBackButton = planButton(this, frame(460, 16, 140, 32), QStringLiteral("打回此钉"));
    connect(confirmButton, &QPushButton::clicked, this, &VerifyWindow::confirmClicked);
    connect(sendBackButton, &QPushButton::clicked, this, &VerifyWindow::sendBackClicked);
}
