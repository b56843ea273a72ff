#pragma once
#include "app/ControllerHooks.h"
#include "app/SessionState.h"
#include "canvas/CanvasHost.h"
#include "core/ActionItem.h"
#include "platform/ActiveApp.h"
#include <QIcon>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class AnnotationWindow;
class AutofixReview;
class AutofixRun;
class PinVerifier;
class AnnotationView;
class ScreenRecognition;
class QEventLoop;
class QAction;
class QMenu;
class StatusItem;
class QTimer;

// The application's one long-lived object: start-up, hot keys, the annotation session from begin to the
// written note, and the status menu. Main thread only. Its methods are spread over files by concern:
//   TavuController.cpp         construction, launch, hot keys, frontmost app, scripted session, quit
//   TavuControllerSession.cpp  begin, overlay, live timer, window hit test, finish, cancel
//   TavuControllerCapture.cpp  capture, screenshot file, text recognition, nearby text
//   TavuControllerNote.cpp     the session note and step files
//   TavuControllerMenu.cpp     status item, menu, preferences, update check
//   TavuControllerRun.cpp      the autofix run state on the status item
class TavuController : public QObject, public SessionState, public CanvasHost {
    Q_OBJECT
public:
    static TavuController& shared();
    // Tests make their own controllers; the program uses shared().
    explicit TavuController(QStringList arguments = {}, QObject* parent = nullptr);
    ~TavuController() override;

    ControllerHooks hooks;
    QStringList arguments;   // the process's command line

    // --- fields beyond SessionState ---
    AnnotationWindow* overlay = nullptr;          // none: no session open; owned by the controller
    std::optional<RunningApp> lastApp;
    QTimer* trackTimer = nullptr;
    bool hotKeyRef = false;                       // the session hot key was registered
    bool passHotKeyRef = false;
    bool finishing = false;                       // a finish is writing the session
    bool lastNoteWriteFailed = false;             // the last session's note file could not be written
    bool exiting = false;                         // the program is shutting down: no new session
    ScreenRecognition* recognition = nullptr;     // the session screen's text recognition; owned

    static const QStringList browserOwners;
    static bool isBrowserOwner(const QString& owner);

    // --- launch ---
    void applicationDidFinishLaunching();
    void registerHotKey();
    void handleHotKey(int id);
    void trackFrontmostApp();
    void autoTestBegin();
    // The scripted session's pauses: before the marks are placed (the overlay settles, recognition warms) and
    // before it finishes. Tests shorten them.
    struct AutoTestDelays {
        int marksMs = 7000;
        int finishMs = 1500;
    } autoTestDelays;
    void quit();
    // Shuts the controller's background work down before the platform services go: takes no new session,
    // closes an open one without writing it, cancels recognition and waits for it at most boundMs. True when
    // nothing runs any more.
    bool prepareForExit(int boundMs);
    bool hasAutoTestArgument() const;
    // How the scripted session ends the process; tests replace it.
    std::function<void(int status)> exitProcess;

    // --- session ---
    void begin();
    void shotArrived(std::optional<QImage> image);
    void startLiveTracking();
    void tickLive();
    void togglePass();
    std::optional<WindowCandidate> windowAt(int x, int y) const override;
    QString noticeBannerText() const;
    void finish(bool copyToPasteboard, bool forceAutofix, std::function<void()> done) override;
    void cancelSession() override;
    AnnotationView* canvas() const;
    // The display the session runs on (0 when the platform names none) and the capture's pixels per point.
    quint32 sessionDisplayId() const;
    double sessionPixelScale() const;
    // Orders the overlay out and lets it go (end of writing, cancel); the session is then closed.
    void dropOverlay();

    // --- what the canvas asks of its controller ---
    double sessionScale() const override { return scale; }
    double sessionScaleY() const override { return scaleY; }
    int sessionOriginX() const override { return cgOriginX; }
    int sessionOriginY() const override { return cgOriginY; }
    bool ownerIsBrowser(const QString& owner) const override { return isBrowserOwner(owner); }
    void resolvePin(int xPx, int yPx, double pxScale, int gx, int gy, std::optional<QList<int>> windowFrame, int cgX,
                    int cgY, std::function<void(std::optional<QJsonObject>)> completion) override;
    bool captureThisSessionOn() const override { return captureThisSession; }
    void setCaptureThisSession(bool on) override;
    std::optional<QString> sessionAppName() const override { return appInfo.name; }
    bool passStickyOn() const override { return passSticky; }
    QString agentEngineName() const override;

    // --- capture and recognition ---
    virtual void captureDisplay(quint32 displayID, QRectF wanted, double pxScale,
                        std::function<void(std::optional<QImage>)> completion);
    virtual void storeShot(std::optional<QImage> image);
    static QString stamp();
    // With a capture coming: a new screen for recognition, grabbed now and read in the background so that
    // finishing reads only what changed. Without: the engines go.
    void prepareRecognition(bool captureComing);
    // Grabs the session screen at once, as it is, and starts reading it in the background.
    void captureEarly();
    static QList<OcrTextItem> runOCR(const QImage& image);
    // Waits for the session's recognition, at most boundMs, with the main loop running and a cue on the canvas
    // meanwhile. True when it is done. The session writer calls it before anything reads the recognised texts.
    bool waitForRecognition(int boundMs);
    QEventLoop* recognitionWait = nullptr;   // the wait running now; the recognised text ends it at once
    // Covers a full recognition of a 2880x1800 screen on 2 cores with cold engines: the benchmark's slowest,
    // 1.9 s, and half again.
    static constexpr int kRecognitionWaitMs = 3000;
    int recognitionWaitMs = kRecognitionWaitMs;   // tests shorten it
    static constexpr int kRedactionWaitMs = 10000;
    QString ocrNear(int x, int y, double radius = 220, int limit = 8) const override;

    // --- session note ---
    virtual void writeSession(bool copy, bool forceAutofix, std::function<void()> done);
    QJsonObject buildJSON(const QList<ActionItem>& items) const;
    void writeSteps(AnnotationView* view, const QString& notesDir);
    static QString isoNow();

    // --- status menu, preferences, update check ---
    void setupStatusBar();
    QIcon statusIcon(const QString& state) const;
    void rebuildStatusBarMenu();
    bool screenshotDefaultEnabled() const;
    void toggleDefaultScreenshot();
    void pickLanguage(const QString& lang);
    void toggle();
    void openRecordWorkbench();
    void askAX();
    void checkForUpdates();
    QMenu* statusMenu = nullptr;
    StatusItem* statusItem = nullptr;             // set by setupStatusBar()
    // Rows that other parts retitle; every rebuild sets them to the new menu's rows.
    QPointer<QAction> autoMenuItem;
    QPointer<QAction> engineMenuItem;
    QPointer<QAction> runMenuItem;
    int updateTimeoutMs = 10000;                  // tests shorten it

    // --- autofix run state and review (TavuControllerRun.cpp) ---
    // Shows a run state ("running", "done", "failed", anything else idle) on the status item and the run row;
    // an empty row text gives the state's own.
    void applyRunState(const QString& state, const QString& rowText = QString());
    void setRunTitle(const QString& title);
    AutofixRun* autofixRun = nullptr;             // made by the wiring; the run that is watched or was last
    AutofixReview* autofixReview = nullptr;
    QPointer<QWidget> verifyWindow;               // the one slot for the review or the verification window
    PinVerifier* pinVerifier = nullptr;           // made by the wiring
};
