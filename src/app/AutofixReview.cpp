/*
 * Drives the review that follows an autofix round. reviewAutofix reads the round's note and keeps
 * its pins and a cursor into them. It loads the saved before screenshot on a worker thread and
 * captures the display under the pointer as the after image, then shows both cropped around the
 * current pin in a ReviewWindow. The window lives in the shared window slot, and each refresh
 * rereads the run folder's merged pin rows for the summary, verdict, diff and changed files. The
 * buttons move the cursor, rewrite a pin's status in the note, launch the next round or revert the
 * round in a child process, while a generation counter and QPointer guards drop late callbacks.
 */
#include "app/AutofixReview.h"
#include "agent/AutofixLaunch.h"
#include "agent/AutofixRun.h"
#include "agent/NoteStatusWrite.h"
#include "agent/PinVerifyRules.h"
#include "agent/ReviewRules.h"
#include "agent/RunFolder.h"
#include "app/PinPlace.h"
#include "app/PngWriter.h"
#include "app/ReviewWindow.h"
#include "core/ChildProcess.h"
#include "core/JsonCoerce.h"
#include "core/JsonFile.h"
#include "core/Log.h"
#include "platform/Platform.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>
#include <utility>

namespace {
// Runs on thread pool workers for both the before and after files; mkpath makes the round folder
// on demand and does nothing when it already exists.
void writeRoundImage(const QImage& image, const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    // What was on the screen stays the user's own, as the session's screenshot does.
    writePngFile(image, path, true);
}
} // namespace

// The wait timer repeats every sessionWaitMs until reviewAfterSession finds the annotation session
// closed; only reviewAutofix starts it.
AutofixReview::AutofixReview(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    sessionWait_.setInterval(options_.sessionWaitMs);
    connect(&sessionWait_, &QTimer::timeout, this, &AutofixReview::reviewAfterSession);
}

ReviewWindow* AutofixReview::window() const
{
    // The slot is shared with pin verification, so the cast yields null whenever it holds another
    // kind of widget or nothing; callers treat null as no review window.
    return qobject_cast<ReviewWindow*>(options_.windowSlot->data());
}

// Called through the run's openReview callback when a round ends. A note whose pins value is
// missing, not an array, empty, or holds any non-object entry is ignored without a message.
// Otherwise it resets the cursor, bumps the generation and starts the before load, and the window
// opens either at once (no display found) or when the asynchronous capture returns.
void AutofixReview::reviewAutofix(const QString& noteFile)
{
    // A round that ends while the user marks up the screen waits for the session's end: its window would take
    // the keyboard from the note being typed, and its capture would hide the overlay for a moment.
    if (options_.sessionOpen()) {
        // Only the latest note is kept: a second round ending during the same session replaces the
        // first.
        waitingNote_ = noteFile;
        sessionWait_.start();
        return;
    }
    // Covers a direct call after a deferred one: the pending note and the timer are dropped, so
    // this note wins.
    waitingNote_.clear();
    sessionWait_.stop();
    // An unreadable or non-object file ends the review quietly and leaves any open window as it
    // was.
    const std::optional<QJsonObject> note = readJsonObjectFile(noteFile);
    if (!note)
        return;
    const QJsonValue pinsValue = note->value(QStringLiteral("pins"));
    const QJsonArray pins = pinsValue.toArray();
    if (!pinsValue.isArray() || pins.isEmpty() ||
        !std::all_of(pins.begin(), pins.end(), [](const QJsonValue& v) { return v.isObject(); }))
        return;
    options_.run->setNoteFile(noteFile);
    pins_ = pins;
    // firstOpenPin picks the starting pin; refreshAutofixImages checks the cursor's range before
    // using it.
    cursor_ = firstOpenPin(pins_);
    // Bumped before loadBefore and the capture copy it, so both tag their results with this
    // review.
    ++generation_;
    // The previous note's before image is dropped at once, so a window shown before the new load
    // finishes crops nothing on that side.
    beforeFull_ = QImage();
    loadBefore(*note);

    const std::optional<DisplayInfo> screen = screenUnderPointer();
    // Without a display to capture, the review opens straight away with no fresh after capture.
    if (!screen) {
        showAutofixReview();
        return;
    }
    QPointer<AutofixReview> self(this);
    const int generation = generation_;
    // The capture covers the whole frame of that display at its pixel scale; the callback may
    // arrive after this object is destroyed, which the QPointer check handles.
    options_.captureDisplay(screen->id, screen->frame, screen->pixelsPerPoint,
                            [self, generation](std::optional<QImage> image) {
                                if (!self)
                                    return;
                                if (!image)
                                    self->options_.notify(QStringLiteral("截图失败"),
                                                          QStringLiteral("请允许屏幕录制后再看改后。"));
                                // A failed capture stores a null image, so the after crop comes
                                // out empty rather than showing an older capture.
                                self->after_ = image.value_or(QImage());
                                // Only a successful capture is archived, as after.png; the null
                                // before image leaves before.png to loadBefore.
                                if (generation == self->generation_ && image)
                                    self->archiveRoundShots(QImage(), *image);
                                self->showAutofixReview();
                            });
}

void AutofixReview::reviewAfterSession()
{
    // Timer slot: while the session stays open it simply waits for the next tick.
    if (options_.sessionOpen())
        return;
    sessionWait_.stop();
    // Takes the pending note exactly once, leaving waitingNote() empty.
    const QString note = std::exchange(waitingNote_, QString());
    // The session just ended may have handed a new round to the agent: the run now follows that one, and its
    // end opens its own review.
    if (options_.run->watching())
        return;
    // sessionOpen was just false, so this normally opens the review rather than queueing it again.
    reviewAutofix(note);
}

void AutofixReview::loadBefore(const QJsonObject& note)
{
    const std::optional<QString> shot = noteScreenshotName(note);
    if (!shot)
        return;
    const QString path = QDir(options_.outputRoot()).filePath(QStringLiteral("shots/") + *shot);
    // Rounds below 1 count as round 1, so a run at round 0 still archives into round 1's folder.
    const QString roundFolder = roundPath(options_.run->session(), std::max<qint64>(options_.run->round(), 1));
    QPointer<AutofixReview> self(this);
    const int generation = generation_;
    // Screenshots are large: read and archive them away from the main thread.
    QThreadPool::globalInstance()->start([self, generation, path, roundFolder] {
        QImageReader reader(path);
        // A missing or unreadable file gives a null image; it is still posted back, so the before
        // side is emptied and the signal fires.
        const QImage image = reader.read();
        if (!image.isNull())
            writeRoundImage(image, roundFolder + QStringLiteral("/before.png"));
        // Queued onto the application object so member writes and window updates happen on the
        // main thread; a result from an older generation is dropped there.
        QMetaObject::invokeMethod(qApp, [self, generation, image] {
            if (!self || generation != self->generation_)
                return;
            self->beforeFull_ = image;
            // The before image may arrive before the capture has built the window;
            // showAutofixReview crops it later in that case.
            if (self->window())
                self->refreshAutofixImages();
            Q_EMIT self->beforeLoaded();
        });
    });
}

// Writes either image in the background; a null argument skips that file, so a caller can archive
// one side alone.
void AutofixReview::archiveRoundShots(const QImage& before, const QImage& after)
{
    const QString folder = roundPath(options_.run->session(), std::max<qint64>(options_.run->round(), 1));
    QThreadPool::globalInstance()->start([folder, before, after] {
        if (!before.isNull())
            writeRoundImage(before, folder + QStringLiteral("/before.png"));
        if (!after.isNull())
            writeRoundImage(after, folder + QStringLiteral("/after.png"));
    });
}

void AutofixReview::showAutofixReview()
{
    // Builds the window on first use and fills it for the current pin before show, raise and
    // activate bring it to the front.
    if (!window())
        buildAutofixWindow();
    refreshAutofixImages();
    ReviewWindow* w = window();
    w->show();
    w->raise();
    w->activateWindow();
}

// Each window button is routed to the matching autofix action. WA_DeleteOnClose is set off so that
// closing from the title bar only hides the window and the slot's pointer stays valid; closeWindow
// is where it is deleted.
void AutofixReview::buildAutofixWindow()
{
    // The slot may hold the verification window: the review takes its place.
    if (QWidget* other = options_.windowSlot->data()) {
        // close lets the other window run its close handling, and deleteLater frees it on the
        // event loop.
        other->close();
        other->deleteLater();
    }
    auto* w = new ReviewWindow();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(w, &ReviewWindow::confirmClicked, this, &AutofixReview::autofixConfirm);
    connect(w, &ReviewWindow::sendBackClicked, this, &AutofixReview::autofixSendBack);
    connect(w, &ReviewWindow::nextClicked, this, &AutofixReview::autofixNext);
    connect(w, &ReviewWindow::openFileClicked, this, &AutofixReview::autofixOpenFile);
    connect(w, &ReviewWindow::revertClicked, this, &AutofixReview::autofixRevertRound);
    // Centred on the primary screen's available area; with no primary screen it keeps its default
    // position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
    *options_.windowSlot = w;
}

void AutofixReview::closeWindow()
{
    // Hides at once and frees later, so a call made from one of the window's own button signals
    // does not delete the sender while it is still emitting; the slot is emptied in every case.
    if (QWidget* w = options_.windowSlot->data()) {
        w->hide();
        w->deleteLater();
    }
    *options_.windowSlot = nullptr;
}

QImage AutofixReview::croppedPin(const QImage& image, const QJsonObject& pin, bool mapped) const
{
    if (image.isNull())
        return QImage();
    // The before crop uses the pin's stored pixel; the after crop (mapped) uses pinPointNow
    // against the display under the pointer, the display the after capture was taken of. With no
    // display found, the stored pixel is kept.
    QPoint at = pinPixel(pin);
    if (mapped)
        if (const std::optional<DisplayInfo> screen = screenUnderPointer())
            at = pinPointNow(pin, *screen);
    return cropAround(image, at);
}

// Repaints the window for pins_[cursor_]: caption and title with the run's round, both crops, then
// from the run folder's merged rows the summary, the verdict (which also weighs whether this round
// was reverted), the coloured diff and the file list. A cursor outside pins_ or a missing window
// leaves everything untouched.
void AutofixReview::refreshAutofixImages()
{
    if (cursor_ < 0 || cursor_ >= pins_.size())
        return;
    const QJsonObject pin = pins_.at(cursor_).toObject();
    const QString id = pinIdString(pin, cursor_);
    const AutofixRun& run = *options_.run;
    ReviewWindow* w = window();
    if (!w)
        return;
    w->setCaption(pinCaption(pin, cursor_, run.round(), pins_.size()));
    w->setWindowTitle(QStringLiteral("自动修复 第 ") + QString::number(run.round()) + QStringLiteral(" 轮"));
    w->setBefore(croppedPin(beforeFull_, pin, false));
    w->setAfter(croppedPin(after_, pin, true));
    // A pin with no row yet yields an empty object.
    const QJsonObject row = mergedPinRows(runFolder(run.session())).value(id);
    w->setSummary(summaryText(row));
    w->setVerdict(verdictFor(row, roundReverted(roundPath(run.session(), run.round()))));
    const QJsonValue diff = row.value(QStringLiteral("diff"));
    // A diff that is not a string is shown as no lines.
    w->setDiff(coloredDiffLines(diff.isString() ? diff.toString() : QString()));
    // Kept for autofixOpenFile, which picks from the same list.
    files_ = stringList(row.value(QStringLiteral("files")));
    w->setFiles(files_);
    // When the run has no project folder yet, it is taken from the run status's string folder
    // field.
    if (run.folder().isEmpty()) {
        const std::optional<QJsonObject> status = options_.run->runStatus();
        if (status && status->value(QStringLiteral("folder")).isString())
            options_.run->setFolder(status->value(QStringLiteral("folder")).toString());
    }
}

// Writes confirmed for the current pin into the note, reloads pins_ from what was written and
// posts the status to the team, then moves to the next open pin. After the last one the window
// closes and the run state returns to idle. With no note file the cursor still advances without
// writing.
void AutofixReview::autofixConfirm()
{
    const QString noteFile = options_.run->noteFile();
    if (!noteFile.isEmpty()) {
        // rewritePinStatus reports the note's pins and whether the rewrite landed; with no pins at
        // all, both the warning and the team post are skipped.
        const PinStatusWrite write = rewritePinStatus(noteFile, cursor_, QStringLiteral("confirmed"));
        if (write.pins && !write.written) {
            // Nothing reached the note: say so, keep the pin open and tell the team nothing.
            options_.notify(QStringLiteral("确认没有写入"),
                            QStringLiteral("笔记文件写不进去，这颗钉子仍未确认：") + noteFile);
            return;
        }
        if (write.pins) {
            pins_ = *write.pins;
            options_.postPinStatus(sessionIdForNote(noteFile), pinIdString(pins_.at(cursor_).toObject(), cursor_),
                                   QStringLiteral("confirmed"));
        }
    }
    // When nextOpenPin finds no open pin, the whole batch counts as settled.
    if (const std::optional<int> next = nextOpenPin(pins_, cursor_)) {
        cursor_ = *next;
        refreshAutofixImages();
        return;
    }
    closeWindow();
    options_.applyRunState(QStringLiteral("idle"), QString());
    options_.notify(QStringLiteral("全部确认"), QStringLiteral("这一批钉子都已确认。"));
}

void AutofixReview::autofixNext()
{
    if (pins_.isEmpty())
        return;
    // Wraps around: with 3 pins, cursor 2 goes to 0. Unlike confirm, it visits pins whatever their
    // status.
    cursor_ = (cursor_ + 1) % pins_.size();
    refreshAutofixImages();
}

// Hands the current pin back to the agent with the remark typed in the window. The remark and pin
// are read before closeWindow, because the window is gone afterwards. Below lastRound the next
// round is launched with feedback naming this pin; otherwise the run is marked failed and stops.
void AutofixReview::autofixSendBack()
{
    const ReviewWindow* w = window();
    const QString remark = w ? w->remark() : QString();
    const QJsonObject pin = cursor_ >= 0 && cursor_ < pins_.size() ? pins_.at(cursor_).toObject() : QJsonObject();
    const QString id = pinIdString(pin, cursor_);
    closeWindow();
    AutofixRun& run = *options_.run;
    if (run.round() < lastRound) {
        // Without a note there is nothing to hand the agent, and the window is already closed.
        if (run.noteFile().isEmpty())
            return;
        run.launchAutofix(run.noteFile(), run.round() + 1, sendBackFeedback(id, remark), id);
        return;
    }
    options_.applyRunState(QStringLiteral("failed"), QStringLiteral("自动修复:已停止"));
    options_.notify(QStringLiteral("已到 3 轮"), QStringLiteral("自动修复停止。剩下的钉请手工处理。"));
}

void AutofixReview::autofixOpenFile()
{
    // changedFileToOpen picks from the pin's changed files against the run's folder; no usable
    // file ends in a notice.
    if (const std::optional<QString> path = changedFileToOpen(options_.run->folder(), files_)) {
        options_.openFile(*path);
        return;
    }
    options_.notify(QStringLiteral("没有文件"), QStringLiteral("这颗钉子没有对应到项目里的文件。"));
}

// Reverts the round by running the companion tool on a worker thread. It refuses with a notice
// when there is no session or tool, while the run is still watching the agent, and when this
// session and round is already being or has been reverted. reverting_ holds the key until the
// result reaches the main thread, so a second click in the meantime is refused.
void AutofixReview::autofixRevertRound()
{
    const AutofixRun& run = *options_.run;
    const std::optional<CompanionCommand> command =
        run.session().isEmpty() ? std::nullopt : options_.handoffCommand();
    if (!command) {
        options_.notify(QStringLiteral("没有可撤回的一轮"), QStringLiteral("先跑完一次自动修复。"));
        return;
    }
    const QString session = run.session();
    // Round 0 is reverted as round 1, matching the folder the images went into.
    const qint64 round = std::max<qint64>(run.round(), 1);
    // Undoing files while the agent is still writing them would tear both apart.
    if (run.watching()) {
        options_.notify(QStringLiteral("不能撤回"), QStringLiteral("这一轮还在进行，等它结束后再撤回。"));
        return;
    }
    // For example, session abc at round 2 gives the key abc/2.
    const QString key = session + QLatin1Char('/') + QString::number(round);
    if (reverting_.contains(key) || roundReverted(roundPath(session, round))) {
        options_.notify(QStringLiteral("不能撤回"), QStringLiteral("这一轮已经撤回过了。"));
        return;
    }
    reverting_.insert(key);
    QPointer<AutofixReview> self(this);
    const QString program = command->executable;
    const QStringList arguments = revertArguments(*command, session, round);
    // Only copies go to the worker, which blocks on the child until it exits.
    QThreadPool::globalInstance()->start([self, program, arguments, session, round, key] {
        ChildOptions options;
        options.timeoutMs = -1;   // an undo is not cut off half way
        const bool ok = runChild(program, arguments, options).ok();
        QMetaObject::invokeMethod(qApp, [self, ok, session, round, key] {
            if (!self)
                return;
            // The key is released before the notice, and the refresh lets the verdict show the
            // reverted state.
            self->reverting_.remove(key);
            if (ok)
                self->options_.notify(QStringLiteral("已撤回本轮"), QStringLiteral("项目已回到这一轮之前。"));
            else
                self->options_.notify(QStringLiteral("撤回失败"), QStringLiteral("查看 ") + runFolderForDisplay(session) +
                                                                       QStringLiteral("/round-") + QString::number(round));
            self->refreshAutofixImages();
            Q_EMIT self->revertFinished(ok);
        });
    });
}
