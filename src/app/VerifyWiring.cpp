/*
 * Fills PinVerifier's options with lambdas that reach back into the controller. It then creates
 * the verifier as the controller's child and points the controller's recapture hook at it.
 */
#include "app/VerifyWiring.h"
#include "app/AlertSeam.h"
#include "app/PinVerifier.h"
#include "app/TavuController.h"
#include "core/Localization.h"

void wireVerify(TavuController& c)
{
    PinVerifier::Options o;
    o.windowSlot = &c.verifyWindow;
    // Each lambda holds the controller by reference and reads its fields when called, so later
    // changes to outputRoot or hooks.postPinStatus still take effect.
    o.outputRoot = [&c] { return c.outputRoot; };
    o.captureDisplay = [&c](quint32 id, QRectF wanted, double scale, std::function<void(std::optional<QImage>)> done) {
        c.captureDisplay(id, wanted, scale, std::move(done));
    };
    o.alert = [](const QString& message, const QString& informative) {
        showAlert({message, informative, {quillfenText(QStringLiteral("dlg.ok"))}});
    };
    o.postPinStatus = [&c](const QString& note, const QString& pin, const QString& status) {
        c.hooks.postPinStatus(note, pin, status);
    };
    c.pinVerifier = new PinVerifier(std::move(o), &c);
    c.hooks.recaptureLast = [&c] { c.pinVerifier->recaptureLast(); };
}
