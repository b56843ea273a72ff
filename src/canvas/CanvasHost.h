#pragma once
#include "canvas/WindowCandidate.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What the canvas asks of the session's controller. The controller implements it; the canvas keeps a plain,
// non-owning pointer (the controller outlives every canvas and clears the pointer when it drops one).
class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    // Session geometry: screenshot pixels per point on each axis, and the session screen's top-left corner in
    // global points (origin at the top left of the primary screen).
    virtual double sessionScale() const = 0;
    virtual double sessionScaleY() const = 0;
    virtual int sessionOriginX() const = 0;
    virtual int sessionOriginY() const = 0;

    // The window under a pixel point, front to back; none when no candidate holds it.
    virtual std::optional<WindowCandidate> windowAt(int x, int y) const = 0;
    // Recognised text near a pixel point ("OCR…" while recognition is still running).
    virtual QString ocrNear(int x, int y, double radius = 220, int limit = 8) const = 0;
    // Whether a window owner belongs to a browser.
    virtual bool ownerIsBrowser(const QString& owner) const = 0;
    // Asks the browser extension, through the bridge, for the page element under a pin. The completion runs
    // once, on any thread.
    virtual void resolvePin(int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> windowFrame,
                            int cgX, int cgY, std::function<void(std::optional<QJsonObject>)> completion) = 0;

    // The session's screenshot switch (the toolbar flips it) and sticky pass-through.
    virtual bool captureThisSessionOn() const = 0;
    virtual void setCaptureThisSession(bool on) = 0;
    virtual bool passStickyOn() const = 0;
    // Name of the configured agent engine, for the run button's tooltip.
    virtual QString agentEngineName() const = 0;
    // Name of the session's target application, shown beside pins whose window belongs to another one.
    virtual std::optional<QString> sessionAppName() const { return std::nullopt; }

    virtual void finish(bool copyToPasteboard, bool forceAutofix, std::function<void()> done) = 0;
    virtual void cancelSession() = 0;
};
