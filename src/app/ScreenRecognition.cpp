/*
 * Runs text recognition of a session's screen on a one-thread pool, with one Screen record shared
 * between the main thread and the queued tasks. beginScreen makes the record, and readEarly and
 * readFinal both go through start, which makes the memo on first use and queues a task. endScreen
 * and shutdown set the record's cancel flag and drop it. A task delivers only when the controller
 * still exists and its Screen is still the current, uncancelled one, so replacing screen_ is what
 * cuts off earlier readings.
 */
#include "app/ScreenRecognition.h"
#include "platform/Platform.h"
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <atomic>

// Held by screen_ and by every queued task. The memo carries what one reading learned into the
// next, and cancel is atomic because the worker reads it while the main thread sets it.
struct ScreenRecognition::Screen {
    double pixelsPerPoint = 1;
    std::shared_ptr<RecognitionMemo> memo;
    std::atomic<bool> cancel{false};
};

namespace {
TextRecognizer* recognizer()
{
    return Platform::instance().textRecognizer.get();
}
} // namespace

ScreenRecognition::ScreenRecognition(QObject* parent) : QObject(parent)
{
    // One reading at a time: the engines are shared, and a final reading waits for the early one it builds on.
    pool_.setMaxThreadCount(1);
}

ScreenRecognition::~ScreenRecognition()
{
    shutdown(std::chrono::milliseconds(-1));
}

void ScreenRecognition::beginScreen(double pixelsPerPoint)
{
    // The flag is set before the reset because running tasks keep their own shared_ptr and still
    // see it after screen_ lets go.
    if (screen_)
        screen_->cancel = true;
    screen_.reset();
    // After shutdown, screen_ stays empty.
    if (stopped_)
        return;
    screen_ = std::make_shared<Screen>();
    screen_->pixelsPerPoint = pixelsPerPoint;
    if (TextRecognizer* r = recognizer())
        r->warmUp();
}

void ScreenRecognition::readEarly(const QImage& image)
{
    start(image, nullptr);
}

void ScreenRecognition::readFinal(const QImage& image, std::function<void(QList<OcrTextItem>)> done)
{
    start(image, std::move(done));
}

void ScreenRecognition::start(const QImage& image, std::function<void(QList<OcrTextItem>)> done)
{
    if (stopped_)
        return;
    // Reading without beginScreen assumes 1 pixel per point.
    if (!screen_)
        beginScreen(1);
    TextRecognizer* r = recognizer();
    // With no recognizer or a null image, done still gets an empty list, but later from the event
    // loop, just as a real reading would arrive.
    if (!r || image.isNull()) {
        if (done)
            QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    const std::shared_ptr<Screen> screen = screen_;
    // The memo is made once per screen, so the final reading reuses what the early one stored.
    if (!screen->memo)
        screen->memo = r->newMemo(screen->pixelsPerPoint);
    QPointer<ScreenRecognition> self(this);
    pool_.start([self, screen, r, image, done] {
        // An empty optional means the reading was cancelled and nothing is delivered. Early
        // readings have no done and never deliver.
        std::optional<QList<OcrTextItem>> items = r->recognizeReusing(image, *screen->memo, screen->cancel);
        if (!done || !items)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [self, screen, items = std::move(*items), done] {
                // This runs on the main thread. A beginScreen or endScreen since then has replaced
                // screen_, so the items are dropped.
                if (self && self->screen_ == screen && !screen->cancel)
                    done(items);
            },
            Qt::QueuedConnection);
    });
}

void ScreenRecognition::endScreen()
{
    if (screen_)
        screen_->cancel = true;
    screen_.reset();
    if (TextRecognizer* r = recognizer())
        r->release();
}

bool ScreenRecognition::busy() const
{
    // This counts running tasks of any screen, including cancelled ones.
    return pool_.activeThreadCount() > 0;
}

bool ScreenRecognition::shutdown(std::chrono::milliseconds bound)
{
    stopped_ = true;
    if (screen_)
        screen_->cancel = true;
    screen_.reset();
    pool_.clear();
    // clear drops tasks that have not started, so only running ones are waited for. The
    // destructor's -1 waits without a bound.
    return pool_.waitForDone(int(bound.count()));
}
