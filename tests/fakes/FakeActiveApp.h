/*
 * Fake for ActiveApp: frontmost() reports `current`, and activate() sets it and then calls any
 * handler that setActivationHandler stored.
 */
#pragma once
#include "platform/ActiveApp.h"

class FakeActiveApp : public ActiveApp {
public:
    std::optional<RunningApp> current;
    std::function<void(const RunningApp&)> handler;
    std::optional<RunningApp> frontmost() const override { return current; }
    void setActivationHandler(std::function<void(const RunningApp&)> h) override { handler = std::move(h); }
    void activate(const RunningApp& app)
    {
        current = app;
        if (handler) handler(app);
    }
};
