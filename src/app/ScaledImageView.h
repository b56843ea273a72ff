#pragma once
#include <QImage>
#include <QWidget>

// Shows one image scaled up or down to fit, keeping its proportions, centred.
class ScaledImageView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
