#pragma once
#include "bridge/TrackPosition.h"
#include "bridge/WatchEntry.h"
#include "canvas/CanvasHost.h"
#include "canvas/WindowCandidate.h"
#include "core/ActionItem.h"
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

// The canvas's state without any widget: the session's marks in screenshot pixels (origin top left), the tool
// and gesture state, and the conversions between the canvas's own view points (origin bottom left, not
// flipped) and pixels. AnnotationView derives from it, so these fields are the view's own; everything here
// can be tested without a window.
class CanvasModel {
public:
    CanvasModel() = default;
    virtual ~CanvasModel() = default;

    CanvasHost* controller = nullptr;              // the session's controller; not owned
    std::optional<QImage> bgImage;                 // screenshot under the marks (none over the live screen)
    QList<ActionItem> items;                       // creation order = drawing order = undo order
    int nextId = 1;                                // next mark id of any kind; never reset, never reused
    std::optional<QPointF> draftFrom;              // start of the mark being drawn (view points)
    std::optional<QPointF> draftTo;
    std::optional<QPointF> hoverPoint;
    QString curColor = QStringLiteral("red");     // "red", "yellow" or "cyan"
    QString pinType = QStringLiteral("bug");      // "bug", "change" or "question"
    int curWidth = 4;                              // 2, 4 or 6 points
    int drawMode = 1;                              // 0 select, 1 arrow, 2 box, 3 ellipse, 4 spotlight, 5 text
    std::optional<int> selectedIndex;              // readers check it against items' bounds
    std::optional<ActionItem> movingOrig;          // the mark as it was when a move or resize began
    std::optional<QPointF> movingStart;
    std::optional<QString> resizeHandle;           // "start", "end", "nw", "ne", "sw", "se"
    std::optional<QPointF> textAnchor;
    bool forwardingScroll = false;
    int scrollForwardGeneration = 0;               // the latest forwarded wheel event ends the window
    bool noteEditLive = false;                     // the open note editor has settled
    bool stepMode = false;
    QList<QPoint> stepMarks;                       // pixel positions of pins placed in step mode
    std::optional<QString> voiceURL;               // file of the last hold-to-talk recording
    bool toolBarAdded = false;
    QList<QRectF> labelObstacles;                  // callout obstacles, rebuilt on every drawing
    QString noticeBanner;
    std::optional<QString> flashText;
    QDateTime flashUntil = QDateTime::fromMSecsSinceEpoch(0);
    std::optional<QString> waitText;               // shown while the session waits, until cleared

    // Size of the canvas's bounds in points; H in the conversions is its height.
    QSizeF boundsSize;

    // The controller's geometry, or the neutral values without a controller (scale 1, origin 0).
    double scale() const;
    double scaleY() const;
    int originX() const;
    int originY() const;

    // View point <-> pixel. Points to pixels round halves away from zero; pixels to points do not round.
    QPoint ptToPx(QPointF p) const;
    QPointF pxToPt(int x, int y) const;
    // A pixel box as a view rectangle: origin at its bottom-left corner.
    QRectF pxRect(int x, int y, int w, int h) const;
    // What the mark at an index draws (for partial redraws); the null rectangle for an index outside items.
    QRectF markRect(int index) const;
    bool isSpotlight(int index) const;
    QRectF draftBounds() const;
    // Pixel <-> global top-left points.
    QPointF pxToGlobal(int x, int y) const;

    // Multiplies every mark's pixel geometry (x values and widths by fx, y values and heights by fy).
    void rescalePixels(double fx, double fy);

    // Web-anchored pins for the browser extension to follow.
    QList<WatchEntry> webWatches() const;
    // Moves web-anchored pins to the positions the extension reported.
    void applyWeb(const QList<TrackPosition>& positions);
    // Pins still showing the recognition placeholder take the text recognised near them.
    void refreshPinSigns();
    // Writes a page-element answer into pin pinId (placed at idx), when it still exists.
    void webBackfill(int idx, int pinId, const QJsonObject& result);

    // Mark creation shared by editing and the scripted session.
    void addArrow(QPointF from, QPointF to);
    void debugAddPin(QPointF p);
    void debugAddArrow(QPointF from, QPointF to) { addArrow(from, to); }
    void debugAddBox(QPointF from, QPointF to, const QString& shape = QStringLiteral("rect"));

    // The pin (id, pixels, context) a placement at p makes, without adding it.
    PinRecord makePin(QPoint px, const std::optional<WindowCandidate>& win) const;
    // Appends a box from two view points; its index.
    int appendBox(QPointF from, QPointF to, const QString& shape);
    // Asks the bridge for the page element under a new pin when it lies in a browser window.
    void resolveIfBrowser(int idx, const PinRecord& pin, const std::optional<WindowCandidate>& win);

    // Pointer editing in view points (mouse down, dragged, up, moved) and the operations it ends in.
    // clickCount 2 is a double click.
    void pointerDown(QPointF p, int clickCount = 1);
    void pointerDragged(QPointF p);
    void pointerUp();
    void pointerMoved(QPointF p);
    void addPin(QPointF p);
    void addBox(QPointF from, QPointF to, const QString& shape = QStringLiteral("rect"));
    void undo();
    void clearAll();
    void deleteSelection();
    void setPinKind(const QString& kind);

    // Note editor, model side (CanvasModelNote.cpp).
    // Opens the editor for a new text label at p, which is also where the label will go.
    void beginTextEditing(QPointF p);
    // What a commit writes: the text without surrounding blanks becomes the note of the pin or box at index, or
    // the text of the label there (an empty text keeps a label's text); index -1 adds a new text label at
    // textAnchor when the text is not empty. An arrow, or an index outside items, gets nothing.
    void applyNoteCommit(int index, const QString& text);

    // Hold-to-talk, model side: the pin a dictation goes to (the selected mark when it is a pin; with nothing
    // selected the newest pin), as a pin id; none when there is no such pin.
    std::optional<int> voiceTargetId() const;
    // Appends dictated text to the note of the pin with that id, joined by one blank; false when the text is
    // empty or the pin is gone.
    bool appendVoice(int pinId, const QString& text);

    // Editing's calls into the widget side; the model alone does nothing.
    // Commits the open note editor with its current text, if one is open.
    virtual void endNoteEditing() {}
    // Opens the note editor for the mark at index (-1: a new text label) at a view point.
    virtual void beginNoteEditing(int index, QPointF at) {}
    // Fills the just opened note editor with a text label's text.
    virtual void fillNoteText(const QString& text) {}
    // Brings the application forward and makes the overlay the key window.
    virtual void bringForward() {}
    // Makes the canvas receive the keys.
    virtual void makeFirstResponder() {}
    // Hold-to-talk: V down starts a recording; V up stops it, and its transcription reaches the pin's note later.
    virtual void startVoice() {}
    virtual void stopVoice() {}

    // Widget side: redraw requests and deferred work. The model alone does nothing.
    virtual void requestRedraw() {}
    virtual void requestRedrawRect(const QRectF& viewRect) { requestRedraw(); }
    // Records a new pin's accessibility or scroll anchor.
    virtual void rememberAnchor(int pinId, int xPx, int yPx, const std::optional<WindowCandidate>& win) {}
    // A poster that runs work on the main thread later, handing it this canvas, or null when the canvas is gone
    // by then (web answers arrive on any thread). The model alone runs the work at once.
    using Poster = std::function<void(std::function<void(CanvasModel*)>)>;
    virtual Poster weakPoster() { return [this](std::function<void(CanvasModel*)> work) { work(this); }; }
};

// Index of the first pin with an id, or -1.
int pinIndexById(const QList<ActionItem>& items, int id);
