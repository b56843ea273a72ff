/*
 * Builds the controller's AutofixRun and AutofixReview, both parented to the controller, and gives
 * each callbacks that reach back into the controller by reference. The send and revert hooks are
 * set last because they call straight into the two objects.
 */
#include "app/AutofixWiring.h"
#include "agent/AutofixRun.h"
#include "app/AlertSeam.h"
#include "app/AutofixReview.h"
#include "app/TavuController.h"
#include "app/UrlOpener.h"
#include <QUrl>

void wireAutofix(TavuController& c)
{
    AutofixRun::Options run;
    run.handoffCommand = [&c] { return c.hooks.handoffCommand(); };
    run.notify = [&c](const QString& title, const QString& body) { c.hooks.notifyUser(title, body); };
    run.copyPrompt = [&c](const QByteArray& bytes) { c.hooks.copyPrompt(bytes); };
    run.applyRunState = [&c](const QString& state, const QString& row) { c.applyRunState(state, row); };
    // A finished round opens its review through this callback; c.autofixReview is read at call
    // time, so it only has to exist by the first round's end.
    run.openReview = [&c](const QString& noteFile) { c.autofixReview->reviewAutofix(noteFile); };
    // Only the first button (index 0) starts the new round; the second button or closing the alert
    // (-1) counts as refusal.
    run.confirmReplaceRun = [] {
        return showAlert({QStringLiteral("自动修复还在进行"),
                          QStringLiteral("上一轮还在改同一个项目。现在开始新的一轮，上一轮的结果不再跟进；取消则只复制交接提示。"),
                          {QStringLiteral("开始新的一轮"), QStringLiteral("取消")}}) == 0;
    };
    c.autofixRun = new AutofixRun(std::move(run), &c);

    AutofixReview::Options review;
    review.run = c.autofixRun;
    // The review shares the verification window slot, so opening it closes a verification window
    // that is showing.
    review.windowSlot = &c.verifyWindow;
    review.outputRoot = [&c] { return c.outputRoot; };
    review.captureDisplay = [&c](quint32 id, QRectF wanted, double scale, std::function<void(std::optional<QImage>)> done) {
        c.captureDisplay(id, wanted, scale, std::move(done));
    };
    review.notify = [&c](const QString& title, const QString& body) { c.hooks.notifyUser(title, body); };
    review.applyRunState = [&c](const QString& state, const QString& row) { c.applyRunState(state, row); };
    review.handoffCommand = [&c] { return c.hooks.handoffCommand(); };
    review.postPinStatus = [&c](const QString& note, const QString& pin, const QString& status) {
        c.hooks.postPinStatus(note, pin, status);
    };
    review.openFile = [](const QString& path) { openUrl(QUrl::fromLocalFile(path)); };
    // An open overlay counts as an annotation session in progress, which makes finished rounds
    // wait for its end.
    review.sessionOpen = [&c] { return c.overlay != nullptr; };
    c.autofixReview = new AutofixReview(std::move(review), &c);

    c.hooks.startAutoFixAfterSend = [&c](const QJsonObject& json, const QString& noteFile, const QByteArray& data) {
        c.autofixRun->startAutoFixAfterSend(json, noteFile, data);
    };
    c.hooks.autofixRevertRound = [&c] { c.autofixReview->autofixRevertRound(); };
}
