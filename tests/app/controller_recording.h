/*
 * Turns a TavuController into a recorder. The steps of a session are logged to calls as strings,
 * in order. The arguments go to captures, watched, exits and writtenItems. Each capture completes
 * at once with an 8 x 8 image, unless holdCapture keeps the completion for releaseCapture.
 */
#pragma once
// A controller whose capture and note writing are replaced by recorders, so that tests see the order in
// which a session is finished without touching the screen or the disk.
#include "app/TavuController.h"
#include "canvas/AnnotationView.h"
#include <QStringList>

class RecordingController : public TavuController {
public:
    explicit RecordingController(QStringList args = {QStringLiteral("quillfen")}) : TavuController(std::move(args))
    {
        hooks.bridgeDrain = [this](double seconds) { calls << QStringLiteral("drain %1").arg(seconds); };
        hooks.bridgeSetWatch = [this](const QList<WatchEntry>& watches) { watched << watches; };
        // Exit statuses are recorded instead of ending the process, so a scripted session's result
        // can be checked.
        exitProcess = [this](int status) { exits << status; };
    }

    struct CaptureCall {
        quint32 displayId;
        QRectF wanted;
        double pxScale;
    };
    QStringList calls;
    QList<CaptureCall> captures;
    QList<QList<WatchEntry>> watched;
    QList<int> exits;
    QList<ActionItem> writtenItems;
    bool holdCapture = false;                              // keep the capture pending until releaseCapture()
    std::function<void(std::optional<QImage>)> heldCapture;
    bool failWrite = false;

    void captureDisplay(quint32 displayID, QRectF wanted, double pxScale,
                        std::function<void(std::optional<QImage>)> completion) override
    {
        calls << QStringLiteral("capture");
        captures.append({displayID, wanted, pxScale});
        if (holdCapture)
            heldCapture = std::move(completion);
        else
            completion(QImage(8, 8, QImage::Format_ARGB32));
    }
    // Expects a held completion. heldCapture is cleared before the call, so the completion may
    // start another capture.
    void releaseCapture()
    {
        auto done = std::move(heldCapture);
        heldCapture = nullptr;
        done(QImage(8, 8, QImage::Format_ARGB32));
    }
    void storeShot(std::optional<QImage> image) override
    {
        calls << (image ? QStringLiteral("store image") : QStringLiteral("store none"));
        shotCG = std::move(image);
        // ocrDone is set at once because no recognition runs here.
        ocrDone = true;
    }
    void writeSession(bool copy, bool forceAutofix, std::function<void()> done) override
    {
        calls << QStringLiteral("write copy=%1 force=%2").arg(copy).arg(forceAutofix);
        // Items are copied before dropOverlay removes the canvas.
        if (AnnotationView* view = canvas())
            writtenItems = view->items;
        // The scripted session reads this flag and ends with status 1 when failWrite is set.
        lastNoteWriteFailed = failWrite;
        dropOverlay();
        if (done)
            done();
    }
};
