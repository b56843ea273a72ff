#pragma once
#include "agent/CompanionCommand.h"
#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class AutofixRun;
class ReviewWindow;
class QWidget;

// The review of an autofix round and its actions: it opens when a round ends, shows the run's pins one at a
// time with what every round so far said about them, and confirms, sends back, opens the changed file or
// reverts the round. The window lives in the controller's one window slot, shared with pin verification.
class AutofixReview : public QObject {
    Q_OBJECT
public:
    struct Options {
        AutofixRun* run = nullptr;
        QPointer<QWidget>* windowSlot = nullptr;
        std::function<QString()> outputRoot;
        std::function<void(quint32 displayID, QRectF wanted, double pxScale,
                           std::function<void(std::optional<QImage>)> completion)>
            captureDisplay;
        std::function<void(const QString& title, const QString& body)> notify;
        std::function<void(const QString& state, const QString& rowText)> applyRunState;
        std::function<std::optional<CompanionCommand>()> handoffCommand;
        // Posts a pin's new status to the team server when sharing goes through one; returns at once.
        std::function<void(const QString& noteId, const QString& pinId, const QString& status)> postPinStatus =
            [](const QString&, const QString&, const QString&) {};
        std::function<void(const QString& path)> openFile;
        // Whether an annotation session is open: a review waits for its end.
        std::function<bool()> sessionOpen = [] { return false; };
        int sessionWaitMs = 500;
    };
    explicit AutofixReview(Options options, QObject* parent = nullptr);

    void reviewAutofix(const QString& noteFile);
    void showAutofixReview();
    void refreshAutofixImages();

    void autofixConfirm();
    void autofixSendBack();
    void autofixNext();
    void autofixOpenFile();
    void autofixRevertRound();

    // The review state, for tests and the verification that shares the window slot.
    const QJsonArray& pins() const { return pins_; }
    int cursor() const { return cursor_; }
    ReviewWindow* window() const;
    const QImage& beforeFull() const { return beforeFull_; }
    const QImage& after() const { return after_; }
    bool revertRunning() const { return !reverting_.isEmpty(); }
    // The note of a finished round whose review waits for the open session to end.
    const QString& waitingNote() const { return waitingNote_; }

Q_SIGNALS:
    // A revert came back (tests wait for it).
    void revertFinished(bool ok);
    // The before image of the review that opened last has been read.
    void beforeLoaded();

private:
    void buildAutofixWindow();
    void closeWindow();
    QImage croppedPin(const QImage& image, const QJsonObject& pin, bool mapped) const;
    void loadBefore(const QJsonObject& note);
    void archiveRoundShots(const QImage& before, const QImage& after);
    void reviewAfterSession();

    Options options_;
    QJsonArray pins_;
    int cursor_ = 0;
    QImage beforeFull_;
    QImage after_;
    QStringList files_;
    int generation_ = 0;          // the review that opened last; older image loads are dropped
    QSet<QString> reverting_;     // "session/round" of reverts under way
    QString waitingNote_;
    QTimer sessionWait_;
};
