#pragma once
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class ScaledImageView;

// The verification window: one pin's surroundings before (from the session screenshot) and after (from the
// screen now), and the two answers. It only shows what it is given and reports the buttons.
class VerifyWindow : public QWidget {
    Q_OBJECT
public:
    // A null before image shows the heading that says there is none.
    VerifyWindow(const QString& noteId, const QImage& before, const QImage& after, QWidget* parent = nullptr);

    // For tests: the widgets as the user sees them.
    QLabel* beforeHeading = nullptr;
    QLabel* afterHeading = nullptr;
    ScaledImageView* beforeView = nullptr;
    ScaledImageView* afterView = nullptr;
    QPushButton* confirmButton = nullptr;
    QPushButton* sendBackButton = nullptr;

Q_SIGNALS:
    void confirmClicked();
    void sendBackClicked();
};
