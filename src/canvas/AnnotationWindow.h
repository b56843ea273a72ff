#pragma once
#include <QRectF>
#include <QWidget>

class AnnotationView;

// The session's overlay: a frameless, translucent, topmost window over the session screen whose only content
// is the canvas. Made once per session and dropped when it ends.
class AnnotationWindow : public QWidget {
    Q_OBJECT
public:
    // frame: the session screen's frame in Qt's global logical coordinates.
    explicit AnnotationWindow(const QRectF& frame);
    ~AnnotationWindow() override;

    AnnotationView* tavuView() const { return view_; }

private:
    AnnotationView* view_;
};
