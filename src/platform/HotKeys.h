#pragma once
#include <Qt>
#include <functional>

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // Registers a global key; false when it could not be grabbed (held by another program). Never throws.
    virtual bool registerKey(int id, Qt::Key key, Qt::KeyboardModifiers modifiers) = 0;
    // Called on the main thread with the id of a pressed key.
    virtual void setHandler(std::function<void(int id)> handler) = 0;
};
