#pragma once

// The state of an element's scroll bars when a scroll anchor was recorded.
struct ScrollSample {
    double v = 0;
    double vMin = 0;
    double vMax = 0;
    bool hasV = false;
    double h = 0;
    double hMin = 0;
    double hMax = 0;
    bool hasH = false;
};
