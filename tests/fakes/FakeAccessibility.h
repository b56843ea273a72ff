#pragma once
#include "platform/Accessibility.h"

class FakeAccessibility : public Accessibility {
public:
    bool isTrusted = false;
    int requests = 0;
    bool trusted() const override { return isTrusted; }
    void requestTrust() override { ++requests; }
};
