#pragma once
#include "agent/ReviewRules.h"
#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class ScaledImageView;

// The review window of an autofix round: one pin's before and after, the agent's verdict and summary, the diff,
// a remark field and the five actions. It only shows what it is given and reports the buttons; every text in
// it is plain text.
class ReviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReviewWindow(QWidget* parent = nullptr);

    void setCaption(const QString& text);
    void setVerdict(const Verdict& verdict);
    void setSummary(const QString& text);
    void setBefore(const QImage& image);
    void setAfter(const QImage& image);
    void setDiff(const QList<DiffLine>& lines);
    void setFiles(const QStringList& files);
    QString remark() const;

    // For tests: the widgets as the user sees them.
    QLabel* captionLabel = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* summaryLabel = nullptr;
    ScaledImageView* beforeView = nullptr;
    ScaledImageView* afterView = nullptr;
    QTextEdit* diffView = nullptr;
    QLineEdit* sendBackField = nullptr;
    QPushButton* confirmButton = nullptr;
    QPushButton* sendBackButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* revertButton = nullptr;

Q_SIGNALS:
    void confirmClicked();
    void sendBackClicked();
    void nextClicked();
    void openFileClicked();
    void revertClicked();
};
