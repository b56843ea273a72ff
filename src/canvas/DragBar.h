#pragma once
#include <QPointF>
#include <QSizeF>
#include <QWidget>
#include <optional>

// The toolbar's container; dragged by any point its buttons do not cover, kept 4 points inside its parent.
class DragBar : public QWidget {
    Q_OBJECT
public:
    explicit DragBar(QWidget* parent = nullptr);

    std::optional<QPointF> dragOrigin;   // grab point in the bar's own coordinates while dragging

    // The bar's new origin for a drag: origin + (p - grab), each axis clamped up to 4, then down to
    // container - bar - 4 (the upper limit wins when the container is too small).
    static QPointF draggedOrigin(QPointF origin, QPointF p, QPointF grab, QSizeF container, QSizeF bar);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
