#include "platform/WheelClicks.h"

namespace {
constexpr int kNotch = 120;
}

int WheelClicks::take(int& rest, int delta)
{
    // A turn of direction starts afresh: what was left belonged to scrolling the other way.
    if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0))
        rest = 0;
    const long long sum = static_cast<long long>(rest) + delta;
    const long long clicks = sum / kNotch;   // truncates toward zero, keeping the remainder's sign
    rest = static_cast<int>(sum - clicks * kNotch);
    return static_cast<int>(clicks);
}

QPoint WheelClicks::add(QPoint angleDelta)
{
    int x = rest_.x(), y = rest_.y();
    const QPoint clicks(take(x, angleDelta.x()), take(y, angleDelta.y()));
    rest_ = QPoint(x, y);
    return clicks;
}
