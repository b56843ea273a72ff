/*
 * Stands in for the canvas host in tests. Public fields fix the session's scale and origin, the
 * window reported under every point, the nearby text, the pin-resolution answer and the session
 * flags. The calls the canvas makes are recorded in lists and a counter. resolvePin and finish run
 * their completions before returning, so a test can assert right after the call that triggered
 * them.
 */
#pragma once
#include "canvas/CanvasHost.h"
#include <QJsonObject>
#include <QList>
#include <QString>

// A controller for canvas editing tests: fixed geometry, one window under every point (when given), and a
// record of what the canvas asked of it.
class FakeCanvasHost : public CanvasHost {
public:
    struct Resolve {
        int xPx, yPx;
        double scale;
        int gx, gy;
        std::optional<QList<int>> frame;
        int cgX, cgY;
    };
    struct Finish {
        bool copy, autofix;
    };

    double sx = 1, sy = 1;
    int ox = 0, oy = 0;
    std::optional<WindowCandidate> window;
    QString nearby = QStringLiteral("Save changes");
    std::optional<QJsonObject> answer;
    bool capture = false;
    bool sticky = false;
    QString engine = QStringLiteral("claude");

    // Mutable so the const query overrides can still record each point they were asked about.
    mutable QList<QPoint> windowQueries;
    mutable QList<QPoint> ocrQueries;
    QList<Resolve> resolves;
    QList<Finish> finishes;
    int cancels = 0;

    double sessionScale() const override { return sx; }
    double sessionScaleY() const override { return sy; }
    int sessionOriginX() const override { return ox; }
    int sessionOriginY() const override { return oy; }
    std::optional<WindowCandidate> windowAt(int x, int y) const override
    {
        windowQueries.append(QPoint(x, y));
        return window;
    }
    QString ocrNear(int x, int y, double radius, int limit) const override
    {
        // Only queries with radius 220 and limit 8 are recorded; every call still returns nearby.
        if (radius == 220 && limit == 8)
            ocrQueries.append(QPoint(x, y));
        return nearby;
    }
    // Any owner containing Chrome counts as a browser, for example Google Chrome.
    bool ownerIsBrowser(const QString& owner) const override { return owner.contains(QStringLiteral("Chrome")); }
    void resolvePin(int xPx, int yPx, double scale, int gx, int gy, std::optional<QList<int>> frame, int cgX, int cgY,
                    std::function<void(std::optional<QJsonObject>)> completion) override
    {
        resolves.append({xPx, yPx, scale, gx, gy, frame, cgX, cgY});
        completion(answer);
    }
    bool captureThisSessionOn() const override { return capture; }
    void setCaptureThisSession(bool on) override { capture = on; }
    bool passStickyOn() const override { return sticky; }
    QString agentEngineName() const override { return engine; }
    void finish(bool copy, bool autofix, std::function<void()> done) override
    {
        finishes.append({copy, autofix});
        // done may be empty, so it is called only when set.
        if (done)
            done();
    }
    void cancelSession() override { ++cancels; }
};
