#include "canvas/NoteField.h"
#include <QFocusEvent>
#include <QKeyEvent>

NoteField::NoteField(int tag, QWidget* parent) : QLineEdit(parent), tag_(tag)
{
}

bool NoteField::event(QEvent* event)
{
    // no shortcut of the overlay may take Escape or Return away from the field
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void NoteField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT cancelRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // the line edit lets Return travel on after sending returnPressed; the canvas has no use for it
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void NoteField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT focusLost();
}
