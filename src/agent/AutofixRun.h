#pragma once
#include "agent/CompanionCommand.h"
#include "agent/RunPoll.h"
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

// One autofix run: which note and round are watched, the project folder the tool reported, and the poll of the
// run's status file. Its companion processes are started detached, so that a round goes on when the program
// quits; nothing here ever stops one. Main thread only.
class AutofixRun : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::function<std::optional<CompanionCommand>()> handoffCommand;
        std::function<void(const QString& title, const QString& body)> notify;
        std::function<void(const QByteArray& noteBytes)> copyPrompt;
        std::function<void(const QString& state, const QString& rowText)> applyRunState;
        std::function<void(const QString& noteFile)> openReview;
        // Asked before a run for another note replaces the one being watched; false keeps the watched one.
        std::function<bool()> confirmReplaceRun = [] { return true; };
        int pollIntervalMs = 1000;
    };
    explicit AutofixRun(Options options, QObject* parent = nullptr);

    // After a session note is written with pins, on the autofix path.
    void startAutoFixAfterSend(const QJsonObject& json, const QString& noteFile, const QByteArray& data);
    void launchAutofix(const QString& noteFile, qint64 round, const QString& feedback, const QString& pin);
    void pollAutofix();
    std::optional<QJsonObject> runStatus() const;

    // The run's state, as the review and the scope check read it.
    QString noteFile() const { return noteFile_; }
    QString session() const { return session_; }
    qint64 round() const { return round_; }
    bool watching() const { return watching_; }
    QString folder() const { return folder_; }
    void setFolder(const QString& folder) { folder_ = folder; }
    void setNoteFile(const QString& noteFile) { noteFile_ = noteFile; }
    qint64 processId() const { return pid_; }

private:
    bool processEnded() const;
    // The hand-off prompt for the note as written, when the file reads.
    void copyNotePrompt(const QString& noteFile);
    void stopPoll();
    void endRound(const PollOutcome& outcome);

    Options options_;
    QTimer* poll_ = nullptr;
    QString noteFile_;
    qint64 round_ = 1;
    QString session_;
    bool watching_ = false;
    QString folder_;
    qint64 pid_ = 0;
    int pollsSinceExit_ = 0;
};
