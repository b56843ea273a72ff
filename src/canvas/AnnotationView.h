#pragma once
#include "canvas/CanvasModel.h"
#include "canvas/PinAnchors.h"
#include "canvas/HoldToTalk.h"
#include "canvas/NoteField.h"
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;

// The overlay's canvas: the model's state plus the widgets of the note editor and the toolbar. The model keeps
// view points with the origin at the bottom left; they are flipped to Qt's top-left coordinates only where the
// widget paints or receives events (toWidget / toView). Its operations are spread over files by concern:
//   AnnotationView.cpp          construction, redraw requests, flashBubble
//   AnnotationViewRender.cpp    painting
//   AnnotationViewEditing.cpp   pointer and key handling
//   AnnotationViewNote.cpp      note editor
//   AnnotationViewVoice.cpp     hold-to-talk
//   AnnotationViewAnchors.cpp   pin anchors
//   AnnotationViewToolbar.cpp   floating toolbar
class AnnotationView : public QWidget, public CanvasModel {
    Q_OBJECT
public:
    // frame: the canvas's rectangle in its window (origin 0, 0 and the session screen's size).
    explicit AnnotationView(const QRectF& frame, QWidget* parent = nullptr);
    ~AnnotationView() override;

    // Note editor (none while closed); the controller commits or drops it when a session ends.
    QPointer<NoteField> noteField;
    QPointer<QWidget> noteBox;

    // Toolbar widgets (built when the canvas enters its window).
    QPointer<QAbstractButton> modeSelectBtn, shotToggleBtn, modeArrowBtn, modeBoxBtn, modeEllipseBtn, modeSpotBtn,
        modeTextBtn;
    QList<QPair<QString, QPointer<QAbstractButton>>> colorBtns;
    QList<QPair<int, QPointer<QAbstractButton>>> widthBtns;
    QPointer<QAbstractButton> undoBtn, clearBtn, cancelBtn, doneBtn, runCliBtn;
    QPointer<QLabel> modeHintLabel;

    // View points (origin bottom left) <-> widget coordinates (origin top left).
    QPointF toWidget(QPointF viewPoint) const;
    QRectF toWidget(const QRectF& viewRect) const;
    QPointF toView(QPointF widgetPoint) const;

    // Shows a transient message for 1.5 s.
    void flashBubble(const QString& text);
    // While the session waits to be written: a message that stays until cleared, and the done and run buttons
    // held (they could do nothing meanwhile).
    void showWaitCue(const QString& text);
    void clearWaitCue();
    // Moves accessibility- and scroll-anchored pins after the things they point at.
    void followAnchors();
    // The elements "ax" and "scroll" pins follow (AnnotationViewAnchors.cpp).
    PinAnchors pinAnchors;
    AxProbe axProbe() const;
    // Sets the toolbar's tooltips and hint from the catalogue and the session's state.
    void refreshLocalizedUI();
    // Note editor (AnnotationViewNote.cpp).
    // Writes the open note editor's text into its mark (or makes the new text label) and closes the editor.
    void noteFieldCommit(const QString& text);
    // Return in the field.
    void noteCommit(NoteField* field);
    // The field lost focus: commits only once the editor has settled, and only for the open field.
    void noteFieldEndedEditing(NoteField* field);
    // Brings the overlay forward and gives the field the keys, with the caret after its text.
    void focusNoteField(NoteField* field);
    // The settle step after opening (or after the overlay was hidden for a moment): focus back on the field if
    // it lost it, then losing focus commits.
    void settleNoteField(NoteField* field);

    // Hold-to-talk (AnnotationViewVoice.cpp). The recorder's and recogniser's seams, for tests.
    void setVoiceOptions(HoldToTalk::Options options);
    HoldToTalk* holdToTalk() const { return holdToTalk_; }

    // Floating toolbar (AnnotationViewToolbar.cpp). The actions take the sender's tag where the toolbar has
    // several buttons for one action.
    void installToolBar();
    void pickMode(int tag);
    void pickColor(int tag);
    void pickWidth(int tag);
    void toggleSessionScreenshot();
    void discardNow();
    void doneNow();
    void runCliNow();
    void refreshModeButtons();
    void refreshColorButtons();
    void refreshWidthButtons();
    void refreshShotButton();
    void updateHintPill();

    // Editing's calls into the widgets (AnnotationViewEditing.cpp, AnnotationViewNote.cpp,
    // AnnotationViewVoice.cpp).
    void beginNoteEditing(int index, QPointF at) override;
    void endNoteEditing() override;
    void fillNoteText(const QString& text) override;
    void startVoice() override;
    void stopVoice() override;
    void bringForward() override;
    void makeFirstResponder() override;

    void requestRedraw() override;
    void requestRedrawRect(const QRectF& viewRect) override;
    void rememberAnchor(int pinId, int xPx, int yPx, const std::optional<WindowCandidate>& win) override;
    Poster weakPoster() override;

protected:
    // Gives the open note editor its focus back after an accessibility probe and lets it settle again.
    void refocusAfterProbe(QPointer<NoteField> field);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void wireHoldToTalk();
    void voiceStatus(HoldToTalk::Status status);
    void voiceText(int pinId, const QString& text);
    // The transient message, for a given time; a persistent one (ms <= 0) stays until the next message or
    // clearMessage().
    void showMessage(const QString& text, int ms);
    void clearMessage();

    HoldToTalk* holdToTalk_ = nullptr;
};
