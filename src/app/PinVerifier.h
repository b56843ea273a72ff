#pragma once
#include "agent/PinVerifyRules.h"
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class VerifyWindow;
class QWidget;

// Verification of one pin of the newest note on the live screen: the pin the agent marked fixed (else the last
// one) before and after, side by side; the user's answer goes into the note and, with sharing by team server,
// to the server. The window lives in the controller's one window slot, shared with the autofix review.
class PinVerifier : public QObject {
    Q_OBJECT
public:
    struct Options {
        QPointer<QWidget>* windowSlot = nullptr;
        std::function<QString()> outputRoot;
        std::function<void(quint32 displayID, QRectF wanted, double pxScale,
                           std::function<void(std::optional<QImage>)> completion)>
            captureDisplay;
        // A modal alert with one button.
        std::function<void(const QString& message, const QString& informative)> alert;
        // Posts the pin's new status to the team server when sharing goes through one; returns at once.
        std::function<void(const QString& noteId, const QString& pinId, const QString& status)> postPinStatus;
    };
    explicit PinVerifier(Options options, QObject* parent = nullptr);

    // The status menu's verify row: picks the pin, captures the screen and opens the window.
    void recaptureLast();
    void showVerify(const QImage& before, const QImage& after, const QString& noteFile, int index,
                    const QString& pinId, const QString& noteId);
    void applyVerify(VerifyAnswer answer);

    VerifyWindow* window() const;

    // The pin shown last; answering leaves them as they are.
    std::optional<QString> verifyNoteURL;   // the note file (a path)
    int verifyPinIndex = -1;
    QString verifyPinId;
    QString verifyNoteId;

Q_SIGNALS:
    // The window of the verification started last has been shown (tests wait for it).
    void shown();

private:
    struct Pending;
    void showWhenReady(const std::shared_ptr<Pending>& pending);

    Options options_;
    int generation_ = 0;   // the verification started last; an older one that comes back later is dropped
};
