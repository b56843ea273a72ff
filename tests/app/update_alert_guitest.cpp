/*
 * Drives the real modal alert that showAlert opens. A polling timer finds the message box once it
 * is on screen and hands it to a check that records its texts, buttons, informative-label format
 * and default button. It then clicks the button with the given title, so showAlert returns. The
 * timer has to be armed before showAlert is called, because showAlert blocks in the modal loop and
 * the timer's slot runs inside that loop. showAlert returns the index of the pressed button in the
 * spec's button list.
 */
#include "app/AlertSeam.h"
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Waits for the modal alert, lets the check look at it, then presses the button with the given title.
void answerAlert(std::function<void(QMessageBox*)> look, QString press)
{
    // The timer has no parent, so once it has found the box it removes itself through deleteLater.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, look, press] {
        // activeModalWidget is null until the box opens, and it may be some other modal widget; in
        // both cases the slot returns and waits for the next tick.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopping before clicking keeps a later tick from finding the closing box and pressing
        // again.
        poll->stop();
        poll->deleteLater();
        look(box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    // Ticks every 10 ms, and only while an event loop spins; showAlert's modal loop provides one.
    poll->start(10);
}

TEST(AlertBox, ShowsTheTextsAndButtonsAndReportsThePressedOne)
{
    const AlertSpec spec{QStringLiteral("A new version is available v2"), QStringLiteral("v1 → v2\nSHA-256: <b>x</b>…"),
                         {QStringLiteral("Download"), QStringLiteral("Later")}};
    QStringList buttons;
    QString message, informative;
    Qt::TextFormat infoFormat = Qt::AutoText;
    QString defaultButton;
    answerAlert(
        [&](QMessageBox* box) {
            message = box->text();
            informative = box->informativeText();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            if (auto* info = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                infoFormat = info->textFormat();
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
        },
        QStringLiteral("Later"));
    // "Later" is the second of the spec's buttons, so showAlert reports 1.
    EXPECT_EQ(showAlert(spec), 1);
    EXPECT_EQ(message, spec.message);
    EXPECT_EQ(informative, spec.informative);
    EXPECT_EQ(infoFormat, Qt::PlainText);   // server text never renders as markup
    // Sorted because the box may lay its buttons out in an order other than the spec's.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (QStringList{"Download", "Later"}));
    // The first button in the spec becomes the box's default button.
    EXPECT_EQ(defaultButton, "Download");
}

TEST(AlertBox, SingleButton)
{
    answerAlert([](QMessageBox*) {}, QStringLiteral("OK"));
    // "OK" is the only button, so pressing it gives index 0.
    EXPECT_EQ(showAlert({QStringLiteral("You are up to date"), QStringLiteral("v1"), {QStringLiteral("OK")}}), 0);
}
} // namespace
