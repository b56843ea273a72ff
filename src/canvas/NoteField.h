#pragma once
#include <QLineEdit>

// The note editor's text field. Its tag names the mark being edited (its index in the canvas's marks, or -1 for
// a text label that does not exist yet). Return sends returnPressed; Escape is taken here, so that it never
// reaches the canvas, where it would finish the session.
class NoteField : public QLineEdit {
    Q_OBJECT
public:
    explicit NoteField(int tag, QWidget* parent = nullptr);
    int tag() const { return tag_; }

Q_SIGNALS:
    void cancelRequested();
    // The field lost keyboard focus (a context menu of its own excepted).
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int tag_;
};
