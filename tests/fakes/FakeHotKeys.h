/*
 * Fake hot keys: each registration is recorded and reported as successful, and press() hands an id
 * to the stored handler, if any, in place of a real key press.
 */
#pragma once
#include "platform/HotKeys.h"
#include <QList>

class FakeHotKeys : public HotKeys {
public:
    struct Registration { int id; Qt::Key key; Qt::KeyboardModifiers modifiers; };
    QList<Registration> registered;
    std::function<void(int)> handler;
    bool registerKey(int id, Qt::Key key, Qt::KeyboardModifiers modifiers) override
    {
        registered.append({id, key, modifiers});
        return true;
    }
    void setHandler(std::function<void(int)> h) override { handler = std::move(h); }
    void press(int id) { if (handler) handler(id); }
};
