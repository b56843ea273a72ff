#pragma once

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether elements of other applications can be read (the accessibility bus is enabled).
    virtual bool trusted() const = 0;
    // Asks for access (enables the accessibility bus); the answer shows in a later trusted().
    virtual void requestTrust() = 0;
};
