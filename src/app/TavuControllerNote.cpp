// Writing the session down and handing it off: the note document, the step files and the note file.
#include "app/HostNames.h"
#include "app/NoteDocument.h"
#include "app/StepFiles.h"
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/PrivateFolder.h"
#include <QDateTime>
#include <QPointer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <utility>

void TavuController::writeSession(bool copy, bool forceAutofix, std::function<void()> done)
{
    if (!overlay) {
        if (done)
            done();
        return;
    }
    const bool redact = hooks.redactEnabled();
    // Redaction needs the recognised texts to know what to hide, so it waits longer than the note alone would.
    // The scripted session has nobody waiting, and its note is there to show what recognition reads around
    // each pin.
    const int bound = redact ? std::max(recognitionWaitMs, kRedactionWaitMs) : recognitionWaitMs;
    waitForRecognition(hasAutoTestArgument() ? std::max(bound, 120000) : bound);
    AnnotationView* view = overlay ? overlay->tavuView() : nullptr;
    if (!view) {   // the overlay cannot go while finishing; stay safe if it did
        if (done)
            done();
        return;
    }

    redactionComplete = redact && hooks.redactSession();

    const QJsonObject note = buildJSON(view->items);
    const QString notesDir = QDir(outputRoot).filePath(QStringLiteral("notes"));
    writeSteps(view, notesDir);

    const QByteArray bytes = prettyJson(note);
    makePrivateFolder(notesDir);
    // A second session within the same second gets a name of its own instead of replacing the first note.
    const QString noteFile = QDir(notesDir).filePath(freeFileName(notesDir, QStringLiteral("tavu-") + stamp(),
                                                                  QStringLiteral(".json")));
    QString whyNot;
    lastNoteWriteFailed = !writeFileAtomic(noteFile, bytes, true, &whyNot);
    if (lastNoteWriteFailed) {
        // Nothing is handed off that points at a file that is not there: the prompt still carries the
        // note's bytes, but no agent run starts and no baseline is recorded.
        quillfenLog(QStringLiteral("quillfen: could not write the session note ") + logSafe(noteFile) +
                    QStringLiteral(": ") + logSafe(whyNot));
        if (copy)
            hooks.copyPrompt(bytes);
        hooks.notifyUser(quillfenText(QStringLiteral("note.unsaved")),
                         whyNot + u'\n' + noteFile +
                             (copy ? u'\n' + quillfenText(QStringLiteral("note.unsaved.copied")) : QString()));
        dropOverlay();
        shotCG.reset();
        if (done)
            done();
        return;
    }
    quillfenLog(QStringLiteral("quillfen: session note written to ") + logSafe(noteFile));

    hooks.recordHandoffBaseline();

    const bool autofix = copy && (forceAutofix || hooks.autoModeOn());
    if (copy && !autofix)
        hooks.copyPrompt(bytes);

    // The canvas and its marks go with the window.
    dropOverlay();
    shotCG.reset();

    hooks.publishToTeam(note, bytes, noteFile, shotURL);

    if (autofix) {
        if (!note.value(QStringLiteral("pins")).toArray().isEmpty())
            hooks.startAutoFixAfterSend(note, noteFile, bytes);
        else
            hooks.copyPrompt(bytes);
    }

    if (done)
        done();
}

QJsonObject TavuController::buildJSON(const QList<ActionItem>& items) const
{
    NoteContext ctx;
    ctx.appInfo = appInfo;
    ctx.windowInfo = windowInfo;
    ctx.sessionStart = sessionStart;
    ctx.now = QDateTime::currentDateTimeUtc();
    ctx.screenW = screenW;
    ctx.screenH = screenH;
    ctx.imgW = imgW;
    ctx.imgH = imgH;
    ctx.scale = scale;
    ctx.scaleY = scaleY;
    ctx.shotURL = shotURL;
    ctx.hasShot = shotCG.has_value();
    ctx.live = live;
    ctx.project = hooks.syncProject();
    ctx.redacted = redactionComplete;
    ctx.handoffRules = hooks.handoffRules();
    ctx.machine = prettyHostName();
    ctx.user = loginUserName();
    // Only finished recognition gives nearby text; while it is pending a pin's text stays empty.
    ctx.ocrNear = [this](int x, int y) { return ocrDone ? ocrNear(x, y, 220, 8) : QString(); };
    return buildNoteDocument(items, ctx);
}

bool TavuController::waitForRecognition(int boundMs)
{
    if (ocrDone)
        return true;
    QPointer<AnnotationView> view = canvas();
    if (view)
        view->showWaitCue(quillfenText(QStringLiteral("reading_text")));
    // The main loop runs meanwhile: the recognition's result arrives through it and ends the wait at once.
    // The check every 50 ms catches anything else that settles the recognition.
    QEventLoop wait;
    QTimer::singleShot(boundMs, &wait, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &wait, [this, &wait] {
        if (ocrDone)
            wait.quit();
    });
    check.start(50);
    QEventLoop* const outer = std::exchange(recognitionWait, &wait);
    wait.exec();
    recognitionWait = outer;
    if (outer && ocrDone)
        outer->quit();
    if (view)
        view->clearWaitCue();
    return ocrDone;
}

void TavuController::writeSteps(AnnotationView* view, const QString& notesDir)
{
    if (!view)
        return;
    writeStepFiles(view->stepMarks, shotCG, notesDir);
}

QString TavuController::isoNow()
{
    return isoUtcText(QDateTime::currentDateTimeUtc());
}
