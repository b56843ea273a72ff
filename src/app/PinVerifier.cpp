/*
 * Re-verifies a pin from the latest note. recaptureLast picks the pin and reads the old screenshot
 * crop on a worker thread while the display is captured; both results meet in a shared Pending,
 * and its generation lets only the newest request open a window. showVerify replaces whatever
 * holds the shared window slot. The window's buttons call applyVerify, which rewrites the pin's
 * status in the note file and only then posts it to the team.
 */
#include "app/PinVerifier.h"
#include "agent/LatestNote.h"
#include "agent/NoteStatusWrite.h"
#include "agent/ReviewRules.h"
#include "agent/RunFolder.h"
#include "app/PinPlace.h"
#include "app/PngWriter.h"
#include "app/VerifyWindow.h"
#include "core/JsonFile.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/PrivateFolder.h"
#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QScreen>
#include <QThreadPool>

// Shared by both asynchronous callbacks. The window opens once beforeDone is true and after is
// set, whichever callback arrives last.
struct PinVerifier::Pending {
    int generation = 0;
    QString noteFile;
    QString noteId;
    VerifyPick pick;
    bool beforeDone = false;
    QImage before;                 // null: the note has no usable screenshot
    std::optional<QImage> after;   // set once the capture is back
};

namespace {
// The pixels around the pin in the session screenshot; a null image when too little of them lies inside.
QImage beforeCrop(const QString& path, QPoint at)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return image;
    const std::optional<QRect> r = cropRect(image.width(), image.height(), at.x(), at.y());
    // Unlike cropAround, a crop rectangle that cannot be made gives a null image, so the window
    // gets no before picture instead of the whole screenshot.
    return r ? image.copy(*r) : QImage();
}

// What was on the screen: private, like the screenshots.
void writeVerificationImage(const QImage& image, const QString& path)
{
    makePrivateFolder(QFileInfo(path).path());
    if (!writePngFile(image, path, true))
        quillfenLog(QStringLiteral("quillfen: verification image not written: ") + logSafe(path));
}
} // namespace

PinVerifier::PinVerifier(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

VerifyWindow* PinVerifier::window() const
{
    // The slot may hold another kind of window, e.g. the review, and qobject_cast then gives null.
    return qobject_cast<VerifyWindow*>(options_.windowSlot->data());
}

void PinVerifier::recaptureLast()
{
    const QString root = options_.outputRoot();
    // Only the latest note in the notes folder under the output root is considered.
    const std::optional<QString> noteFile = latestNoteFile(QDir(root).filePath(QStringLiteral("notes")));
    const std::optional<QJsonObject> note = noteFile ? readJsonObjectFile(*noteFile) : std::nullopt;
    const std::optional<VerifyPick> pick = note ? verifyPick(*note) : std::nullopt;
    // A missing note file, an unreadable note or no pin to verify all end in the same alert.
    if (!pick) {
        options_.alert(quillfenText(QStringLiteral("dlg.verify.empty")),
                       quillfenText(QStringLiteral("dlg.verify.empty_sub")));
        return;
    }
    const QJsonObject pin = note->value(QStringLiteral("pins")).toArray().at(pick->index).toObject();
    const std::optional<DisplayInfo> screen = screenUnderPointer();
    if (!screen)
        return;
    const QPoint now = pinPointNow(pin, *screen);

    auto pending = std::make_shared<Pending>();
    // Each call bumps the generation, so results from an earlier call still in flight are ignored
    // by showWhenReady.
    pending->generation = ++generation_;
    pending->noteFile = *noteFile;
    pending->noteId = sessionIdForNote(*noteFile);
    pending->pick = *pick;
    // Callbacks hold a QPointer so they leave the verifier alone if it was destroyed meanwhile;
    // the shared Pending outlives both.
    QPointer<PinVerifier> self(this);
    if (const std::optional<QString> shot = noteScreenshotName(*note)) {
        const QString path = QDir(root).filePath(QStringLiteral("shots/") + *shot);
        // Screenshots are large: read this one away from the main thread while the screen is captured.
        QThreadPool::globalInstance()->start([self, pending, path, at = pinPixel(pin)] {
            const QImage crop = beforeCrop(path, at);
            // The crop is handed to the application's thread before Pending or the verifier is
            // touched.
            QMetaObject::invokeMethod(qApp, [self, pending, crop] {
                pending->before = crop;
                pending->beforeDone = true;
                if (self)
                    self->showWhenReady(pending);
            });
        });
    } else {
        // With no screenshot in the note, the before side is ready at once and stays a null image.
        pending->beforeDone = true;
    }

    const QString imagePath = QDir(root).filePath(QStringLiteral("shots/") +
                                                  verificationImageName(pending->noteId, pick->pinId));
    options_.captureDisplay(screen->id, screen->frame, screen->pixelsPerPoint,
                            [self, pending, now, imagePath](std::optional<QImage> image) {
                                if (!self)
                                    return;
                                // A failed capture shows the permission alert and leaves this
                                // Pending incomplete, so no window opens.
                                if (!image || image->isNull()) {
                                    self->options_.alert(QStringLiteral("截图失败"),
                                                         QStringLiteral("请在系统设置里允许 Quillfen 的屏幕录制，然后重试。"));
                                    return;
                                }
                                // The after crop is centred on the pin's current place, not its
                                // recorded pixel.
                                pending->after = cropAround(*image, now);
                                writeVerificationImage(*pending->after, imagePath);
                                self->showWhenReady(pending);
                            });
}

void PinVerifier::showWhenReady(const std::shared_ptr<Pending>& pending)
{
    // Of the two callbacks, only the later one for the current generation gets past this check.
    if (pending->generation != generation_ || !pending->beforeDone || !pending->after)
        return;
    showVerify(pending->before, *pending->after, pending->noteFile, pending->pick.index, pending->pick.pinId,
               pending->noteId);
}

void PinVerifier::showVerify(const QImage& before, const QImage& after, const QString& noteFile, int index,
                             const QString& pinId, const QString& noteId)
{
    // applyVerify reads these members, so they are set before the window exists to emit a click.
    verifyNoteURL = noteFile;
    verifyPinIndex = index;
    verifyPinId = pinId;
    verifyNoteId = noteId;

    // The slot may hold the review (or an earlier verification): its buttons act on the window in the slot,
    // so it goes rather than stay open without one.
    if (QWidget* other = options_.windowSlot->data()) {
        other->close();
        other->deleteLater();
    }
    auto* w = new VerifyWindow(noteId, before, after);
    // The window is not deleted on close; applyVerify or the next showVerify deletes it through
    // the slot.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(w, &VerifyWindow::confirmClicked, this, [this] { applyVerify(VerifyAnswer::Confirm); });
    connect(w, &VerifyWindow::sendBackClicked, this, [this] { applyVerify(VerifyAnswer::SendBack); });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
    *options_.windowSlot = w;
    w->show();
    w->raise();
    w->activateWindow();
    Q_EMIT shown();
}

void PinVerifier::applyVerify(VerifyAnswer answer)
{
    const QString status = verifyStatus(answer);
    if (VerifyWindow* w = window()) {
        w->hide();
        w->deleteLater();
        *options_.windowSlot = nullptr;
    }
    // Without a note and an index recorded by showVerify there is nothing to rewrite.
    if (!verifyNoteURL || verifyPinIndex < 0)
        return;
    const QString noteFile = *verifyNoteURL;
    const QJsonObject verification{
        {QStringLiteral("verification"), verificationImageName(verifyNoteId, verifyPinId)}};
    // write.pins tells whether the pin was found in the note, and write.written whether the file
    // was saved.
    const PinStatusWrite write = rewritePinStatus(noteFile, verifyPinIndex, status, verification);
    // Nothing reached the note: say so and tell the team nothing.
    if (!write.pins) {
        options_.alert(QStringLiteral("复核没有写入"),
                       QStringLiteral("笔记已不在或已改动，找不到这颗钉子：") + QDir::toNativeSeparators(noteFile));
        return;
    }
    if (!write.written) {
        options_.alert(QStringLiteral("复核没有写入"),
                       QStringLiteral("笔记文件写不进去，这颗钉子的状态没有改：") + QDir::toNativeSeparators(noteFile));
        return;
    }
    // The team is told only after the note file holds the new status.
    options_.postPinStatus(verifyNoteId, verifyPinId, status);
}
