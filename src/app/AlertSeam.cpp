#include "app/AlertSeam.h"
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::function<int(const AlertSpec&)>& presenterSlot()
{
    static std::function<int(const AlertSpec&)> presenter;
    return presenter;
}

int messageBox(const AlertSpec& spec)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Quillfen"));
    box.setTextFormat(Qt::PlainText);
    box.setText(spec.message);
    box.setInformativeText(spec.informative);
    // Parts of the informative text come from a server: never let them render as rich text.
    if (auto* info = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        info->setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < spec.buttons.size(); ++i) {
        QPushButton* b = box.addButton(spec.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0)
            box.setDefaultButton(b);
        buttons.append(b);
    }
    // A tray program has no window of its own in front; bring the alert there.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}
} // namespace

int showAlert(const AlertSpec& spec)
{
    if (presenterSlot())
        return presenterSlot()(spec);
    return messageBox(spec);
}

void setAlertPresenter(std::function<int(const AlertSpec&)> presenter)
{
    presenterSlot() = std::move(presenter);
}
