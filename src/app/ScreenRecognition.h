#pragma once
#include "core/OcrTextItem.h"
#include <QImage>
#include <QList>
#include <QObject>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>

// The text recognition of a session's screen, in the background: an early reading of the screen taken as the
// session opens, and the final reading of the screenshot at its end, which reads again only what changed in
// between. Each session's screen is kept apart: a reading of an earlier screen never delivers into a later one.
// Main thread only. The readings run on a pool of their own, so that shutting down waits for exactly them.
class ScreenRecognition : public QObject {
public:
    explicit ScreenRecognition(QObject* parent = nullptr);
    ~ScreenRecognition() override;   // cancels and waits for what still runs

    // A new screen of pixelsPerPoint pixels to a point: the readings of the last one are cancelled and never
    // deliver. Warms the engines.
    void beginScreen(double pixelsPerPoint);
    // Reads image in the background; delivers nothing, but the final reading reuses what it read.
    void readEarly(const QImage& image);
    // Reads the screenshot; done gets the items on the main thread, unless the screen ended first.
    void readFinal(const QImage& image, std::function<void(QList<OcrTextItem>)> done);
    // Cancels the screen's readings and lets the engines and what they remembered go.
    void endScreen();
    // Whether any reading, of this screen or a cancelled one, still runs.
    bool busy() const;
    // Takes no more work, cancels what runs and waits for it at most `bound`; true when nothing runs any more.
    bool shutdown(std::chrono::milliseconds bound);

private:
    struct Screen;
    void start(const QImage& image, std::function<void(QList<OcrTextItem>)> done);
    QThreadPool pool_;
    std::shared_ptr<Screen> screen_;
    bool stopped_ = false;
};
