#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>

// A toolbar button that draws its own frame (rounded background and border) and a template image in its tint.
// It never takes keyboard focus, so the keys stay with the canvas.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolbarButton(QWidget* parent = nullptr);

    int tag = 0;
    QColor background = Qt::transparent;
    QColor borderColor = Qt::transparent;
    double borderWidth = 0;
    double cornerRadius = 8;
    QColor tint = Qt::white;
    QImage image;   // template: only its alpha counts

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
