#pragma once
#include <QWidget>

// The note editor's container: a dark rounded panel with a blue border and a soft shadow below it.
class NoteBox : public QWidget {
    Q_OBJECT
public:
    explicit NoteBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
