/*
 * Opens and closes the annotation session. begin measures the screen under the pointer, picks the
 * target window and the hit-test candidates, starts recognition, and opens the overlay through
 * shotArrived. A 150 ms timer then keeps click-through and the anchors live. finish commits any
 * open note field and stops the timer. It then either captures the screen first (storeShot, then
 * writeSession) or writes at once. The finishing flag keeps out a second finish or a cancel until
 * writing calls back. cancelSession and dropOverlay close the session without writing. Window
 * frames are kept in points relative to the session screen's top left, and canvas pixels are
 * divided by scale to reach them.
 */
#include "app/TavuController.h"
#include "core/OwnJsonFile.h"
#include "canvas/AnnotationView.h"
#include "canvas/AnnotationWindow.h"
#include "core/Home.h"
#include "core/JsonFile.h"
#include "core/Log.h"
#include "core/MemoryTrim.h"
#include "core/Rounding.h"
#include "platform/Platform.h"
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {
// Flashed as a bubble on the canvas each time shotArrived opens an overlay.
const QString kLiveHint = QStringLiteral("实时:滚轮穿透 · 按住Alt操作下层 · Alt+Super+P锁定");

struct Bounds {
    int x, y, w, h;
};

// A window entry's bounds as whole points; none when any is missing or not representable.
std::optional<Bounds> boundsOf(const WindowEntry& e)
{
    // Any missing coordinate drops the entry, so begin skips that window both as target and as
    // candidate.
    if (!e.x || !e.y || !e.width || !e.height)
        return std::nullopt;
    const auto x = roundHalfAway(*e.x), y = roundHalfAway(*e.y), w = roundHalfAway(*e.width),
               h = roundHalfAway(*e.height);
    // roundHalfAway gives none for a value it cannot represent as an int, which also drops the
    // entry.
    if (!x || !y || !w || !h)
        return std::nullopt;
    return Bounds{*x, *y, *w, *h};
}

OverlayWindowing* overlayWindowing()
{
    return Platform::instance().overlayWindowing.get();
}
} // namespace

quint32 TavuController::sessionDisplayId() const
{
    // 0 when there is no display service or no screen at all.
    Displays* displays = Platform::instance().displays.get();
    if (!displays)
        return 0;
    const QList<DisplayInfo> screens = displays->screens();
    // The screen whose frame still equals targetFrame. If it moved or was unplugged, the first
    // listed screen is used instead.
    auto it = std::find_if(screens.begin(), screens.end(), [this](const DisplayInfo& d) { return d.frame == targetFrame; });
    if (it != screens.end())
        return it->id;
    return screens.isEmpty() ? 0 : screens.first().id;
}

double TavuController::sessionPixelScale() const
{
    // Before any scale is known (0), a scale of 2.0 is assumed so that early captures and
    // recognition still get a pixel size.
    return scale != 0 ? scale : 2.0;
}

AnnotationView* TavuController::canvas() const
{
    return overlay ? overlay->tavuView() : nullptr;
}

void TavuController::begin()
{
    // One session at a time, and none while a finish is writing or the program is exiting.
    if (overlay || finishing || exiting)
        return;
    Displays* displays = Platform::instance().displays.get();
    if (!displays)
        return;
    const QList<DisplayInfo> screens = displays->screens();
    if (screens.isEmpty())
        return;

    // Without a known frontmost app, the previous session's appInfo stays and its pid still
    // selects the target window.
    if (lastApp)
        appInfo = AppInfo{lastApp->bundleId, lastApp->name, lastApp->path, lastApp->pid};
    sessionStart = QDateTime::currentDateTime();
    shotURL.reset();
    shotCG.reset();
    captureThisSession = screenshotDefaultEnabled() || hasAutoTestArgument();
    ocrItems.clear();
    // Without a capture there is nothing to recognise, so recognition counts as done from the
    // start.
    ocrDone = !captureThisSession;
    shotReady = false;

    // The screen under the pointer, else the primary one. Frames are Qt's global logical coordinates
    // (origin at the primary screen's top left, y down), so the frame's corner is already the global origin.
    const DisplayInfo screen = displays->screenAt(displays->pointer()).value_or(screens.first());
    targetFrame = screen.frame;
    screenW = int(screen.frame.width());
    screenH = int(screen.frame.height());
    cgOriginX = int(screen.frame.x());
    cgOriginY = int(screen.frame.y());
    windowInfo = WindowInfo{};

    WindowList* windows = Platform::instance().windowList.get();
    const QList<WindowEntry> entries = windows ? windows->onScreenWindows() : QList<WindowEntry>();

    // Target window: the target application's window with the largest share of the session screen.
    struct Scored {
        const WindowEntry* entry;
        Bounds b;
        qint64 area;
    };
    QList<Scored> scored;
    for (const WindowEntry& e : entries) {
        if (!e.pid || *e.pid != appInfo.pid || !e.layer || *e.layer != 0)
            continue;
        const std::optional<Bounds> b = boundsOf(e);
        if (!b)
            continue;
        // The overlap with the session screen in points. For example, a screen at 0,0 of 1440x900
        // and a window at 1200,100 of 600x400 give ow = 1440-1200 = 240 and oh = 500-100 = 400, so
        // the area is 96000. qint64 keeps large products from overflowing.
        const qint64 ow = qint64(std::min(cgOriginX + screenW, b->x + b->w)) - std::max(cgOriginX, b->x);
        const qint64 oh = qint64(std::min(cgOriginY + screenH, b->y + b->h)) - std::max(cgOriginY, b->y);
        if (ow <= 0 || oh <= 0)
            continue;
        scored.append(Scored{&e, *b, ow * oh});
    }
    // stable_sort keeps the list order among equal areas, so on a tie the window listed first
    // wins.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.area > b.area; });
    if (!scored.isEmpty()) {
        const Scored& best = scored.first();
        windowInfo.title = best.entry->title;
        // Stored relative to the session screen's top left, like the candidates.
        windowInfo.framePx = QList<int>{best.b.x - cgOriginX, best.b.y - cgOriginY, best.b.w, best.b.h};
    }

    // Candidates: every normal window over 40 points each way that touches the session screen, front to back.
    windowCandidates.clear();
    // The window list is read again. Candidates come from every owner, not only the target app,
    // and keep the list's order.
    const QList<WindowEntry> again = windows ? windows->onScreenWindows() : QList<WindowEntry>();
    for (const WindowEntry& e : again) {
        if (!e.layer || *e.layer != 0)
            continue;
        const std::optional<Bounds> b = boundsOf(e);
        // Exactly 40 points on either side is too small and is skipped.
        if (!b || b->w <= 40 || b->h <= 40)
            continue;
        const int x = b->x - cgOriginX;
        const int y = b->y - cgOriginY;
        // Windows that only partly overlap the screen are kept. Their frames may go negative or
        // run past the screen edge.
        if (x < screenW && y < screenH && x + b->w > 0 && y + b->h > 0)
            windowCandidates.append(WindowCandidate{e.owner.value_or(QString()), e.title.value_or(QString()),
                                                    QList<int>{x, y, b->w, b->h}});
    }

    // The display's own pixels per point, until storeShot measures the actual capture. For
    // example, a 1440-point width at 2.0 gives imgW 2880.
    scale = scaleY = screen.pixelsPerPoint;
    imgW = roundPixel(screenW * scale);
    imgH = roundPixel(screenH * scale);

    // Before the overlay shows, so that the early image holds the screen alone.
    prepareRecognition(captureThisSession);
    // The overlay opens without a background picture. Any screenshot is taken at finish.
    shotArrived(std::nullopt);
    startLiveTracking();
}

void TavuController::shotArrived(std::optional<QImage> image)
{
    // An overlay already open means this call changes nothing.
    if (overlay)
        return;
    shotCG = image;
    shotReady = true;
    // Created without a parent. dropOverlay hides it and deletes it later.
    auto* window = new AnnotationWindow(targetFrame);
    AnnotationView* view = window->tavuView();
    if (image)
        view->bgImage = image;
    view->controller = this;
    view->refreshLocalizedUI();
    // While the overlay is open, recognition counts as done until storeShot starts the final read.
    ocrDone = true;
    window->show();
    window->raise();
    if (OverlayWindowing* ow = overlayWindowing())
        ow->focus(window);
    overlay = window;
    view->noticeBanner = noticeBannerText();
    view->flashBubble(kLiveHint);
}

void TavuController::startLiveTracking()
{
    // Replaces any earlier timer. Deleting a null pointer does nothing.
    delete trackTimer;
    trackTimer = new QTimer(this);
    trackTimer->setInterval(150);
    connect(trackTimer, &QTimer::timeout, this, &TavuController::tickLive);
    trackTimer->start();
}

void TavuController::tickLive()
{
    if (!overlay)
        return;
    if (OverlayWindowing* ow = overlayWindowing()) {
        // Clicks pass through while the lock is on or Alt is held. The window is only changed when
        // its state differs.
        const bool pass = passSticky || ow->altHeld();
        if (ow->clickThrough(overlay) != pass)
            ow->setClickThrough(overlay, pass);
    }
    AnnotationView* view = canvas();
    const QDateTime now = QDateTime::currentDateTime();
    // Anchors are followed at most every 500 ms, and not while a draft, a move or a note field is
    // in progress.
    if (now >= nextAnchorPoll && !view->draftFrom && !view->movingOrig && !view->noteField) {
        nextAnchorPoll = now.addMSecs(500);
        view->followAnchors();
        hooks.bridgeSetWatch(view->webWatches());
    }
}

void TavuController::togglePass()
{
    // The lock flips even with no overlay open. The next session's ticks then apply it.
    passSticky = !passSticky;
    if (overlay)
        if (OverlayWindowing* ow = overlayWindowing())
            ow->setClickThrough(overlay, passSticky);
}

std::optional<WindowCandidate> TavuController::windowAt(int x, int y) const
{
    const double sx = scale;
    // A zero scaleY falls back to scale. Canvas pixels divided by the scale give screen-relative
    // points, the unit of the candidate frames.
    const double sy = scaleY != 0 ? scaleY : scale;
    const double px = x / sx;
    const double py = y / sy;
    // The first candidate containing the point wins, so list order decides overlaps. Edges count
    // as inside.
    for (const WindowCandidate& c : windowCandidates) {
        // Frames without exactly four numbers are skipped.
        if (c.frame.size() != 4)
            continue;
        const double fx = c.frame[0], fy = c.frame[1], fw = c.frame[2], fh = c.frame[3];
        if (fx <= px && px <= fx + fw && fy <= py && py <= fy + fh)
            return c;
    }
    return std::nullopt;
}

QString TavuController::noticeBannerText() const
{
    // A missing or unreadable notices file gives no banner.
    const std::optional<QJsonObject> doc = readOwnJsonFile(quillfenHome() + QStringLiteral("/notices.json"));
    if (!doc)
        return QString();
    const QJsonValue banners = doc->value(QStringLiteral("banners"));
    if (!banners.isArray())
        return QString();
    QStringList texts;
    for (const QJsonValue& entry : banners.toArray()) {
        const QJsonValue text = entry.toObject().value(QStringLiteral("text"));
        // Non-string and empty texts are skipped. For example, banners "A" and "B" give "A · B".
        if (text.isString() && !text.toString().isEmpty())
            texts.append(text.toString());
    }
    return texts.join(QStringLiteral(" · "));
}

void TavuController::finish(bool copyToPasteboard, bool forceAutofix, std::function<void()> done)
{
    // A session is finished and written once: a second finish meanwhile only gets its completion.
    if (finishing || !overlay) {
        if (done)
            done();
        return;
    }
    finishing = true;
    AnnotationView* view = canvas();
    // A note still being typed goes into the items before anything is written.
    if (view->noteField)
        view->noteFieldCommit(view->noteField->text());
    delete trackTimer;
    trackTimer = nullptr;
    if (OverlayWindowing* ow = overlayWindowing())
        ow->setClickThrough(overlay, false);

    QPointer<TavuController> self(this);
    // Clears finishing and calls done on every path that ends writing. The QPointer guards a
    // controller that went meanwhile.
    auto written = [self, done] {
        if (self)
            self->finishing = false;
        if (done)
            done();
    };

    // The screen the session ran on may be gone (unplugged, resolution changed): another screen's picture
    // would not show what the marks point at, so the note goes without one.
    std::optional<quint32> displayId;
    // Only a session that wants a screenshot and has none yet looks for its screen.
    if (!shotCG && captureThisSession) {
        if (Displays* displays = Platform::instance().displays.get()) {
            const QList<DisplayInfo> screens = displays->screens();
            auto it = std::find_if(screens.begin(), screens.end(),
                                   [this](const DisplayInfo& d) { return d.frame == targetFrame; });
            if (it != screens.end())
                displayId = it->id;
        }
        if (!displayId)
            quillfenLog(QStringLiteral("quillfen: the session's screen is gone; the note is written without a screenshot"));
    }
    // With its screen found, the capture is taken first, and writing starts in the capture's
    // completion.
    if (!shotCG && captureThisSession && displayId) {
        hooks.bridgeDrain(0.4);
        captureDisplay(*displayId, targetFrame, sessionPixelScale(),
                       [self, copyToPasteboard, forceAutofix, written](std::optional<QImage> image) {
                           if (!self) {
                               written();
                               return;
                           }
                           self->storeShot(std::move(image));
                           self->writeSession(copyToPasteboard, forceAutofix, written);
                       });
        return;
    }
    if (shotCG) {
        hooks.bridgeDrain(2.5);
    } else {
        // With no screenshot coming there is nothing to read. Marking it done lets writeSession
        // skip its wait, and the engines are released.
        ocrDone = true;
        prepareRecognition(false);
        hooks.bridgeDrain(0.4);
    }
    writeSession(copyToPasteboard, forceAutofix, written);
}

void TavuController::cancelSession()
{
    // A cancel while writing is ignored, so the note still gets written.
    if (finishing)
        return;
    if (AnnotationView* view = canvas()) {
        // The note widgets are deleted later, and the canvas's pointers to them are cleared at
        // once so nothing reaches them afterwards.
        if (view->noteField)
            view->noteField->deleteLater();
        if (view->noteBox)
            view->noteBox->deleteLater();
        view->noteField = nullptr;
        view->noteBox = nullptr;
        view->noteEditLive = false;
    }
    delete trackTimer;
    trackTimer = nullptr;
    dropOverlay();
    shotCG.reset();
    shotURL.reset();
    // No capture will follow, so recognition ends its screen.
    prepareRecognition(false);
}

void TavuController::dropOverlay()
{
    if (!overlay)
        return;
    if (OverlayWindowing* ow = overlayWindowing())
        ow->setClickThrough(overlay, false);
    overlay->hide();
    // The view's link back is cut so that the window, while it waits for deletion, no longer calls
    // into the controller.
    if (AnnotationView* view = overlay->tavuView())
        view->controller = nullptr;
    // Later: the drop may come from one of the overlay's own buttons.
    overlay->deleteLater();
    overlay = nullptr;
    trimMemorySoon();
}

void TavuController::resolvePin(int xPx, int yPx, double pxScale, int gx, int gy, std::optional<QList<int>> windowFrame,
                                int cgX, int cgY, std::function<void(std::optional<QJsonObject>)> completion)
{
    // Passed through to the bridge hook unchanged, and the hook calls completion.
    hooks.bridgeResolve(xPx, yPx, pxScale, gx, gy, std::move(windowFrame), cgX, cgY, std::move(completion));
}

QString TavuController::agentEngineName() const
{
    return hooks.agentEngine();
}
