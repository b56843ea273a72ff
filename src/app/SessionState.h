#pragma once
#include "canvas/WindowCandidate.h"
#include "core/AppInfo.h"
#include "core/OcrTextItem.h"
#include "core/WindowInfo.h"
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

// The controller's session fields, kept apart from the controller so that the logic working on them can be
// tested without a running application. TavuController derives from it, so every field is the controller's own.
struct SessionState {
    QString outputRoot;                       // holds the notes and shots folders
    AppInfo appInfo;
    WindowInfo windowInfo;
    std::optional<QImage> shotCG;
    std::optional<QString> shotURL;           // path of the screenshot's PNG
    QDateTime sessionStart = QDateTime::currentDateTime();
    QList<OcrTextItem> ocrItems;
    bool ocrDone = false;
    bool shotReady = false;
    int screenW = 0;
    int screenH = 0;
    int imgW = 0;
    int imgH = 0;
    double scale = 1.0;
    double scaleY = 1.0;
    bool live = true;
    bool redactionComplete = false;           // the last written session was redacted throughout
    bool captureThisSession = false;
    bool passSticky = false;
    // The session screen's frame in global logical points (Qt's coordinates: origin at the top left of the
    // primary screen, y growing downwards).
    QRectF targetFrame;
    QList<WindowCandidate> windowCandidates;  // front to back
    int cgOriginX = 0;
    int cgOriginY = 0;
    QDateTime nextAnchorPoll = QDateTime::fromMSecsSinceEpoch(0);
};
