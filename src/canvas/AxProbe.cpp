/*
 * Wraps a possibly null accessibility service so that each element query is a single attribute
 * read through read(), which answers none when the service or the element is missing. The typed
 * helpers keep a value only when it holds the expected alternative of AxValue. axHit rejects
 * elements of this process. scrollArea climbs the parent chain to the nearest scroll area, and
 * readScroll samples both scroll bars of that area into a ScrollSample whose changes scrollPoints
 * turns into point deltas.
 */
#include "canvas/AxProbe.h"
#include <cmath>

namespace {
constexpr int kScrollAreaLookups = 14;   // the start and 13 ancestors
// axText rejects texts of this many characters or more rather than truncating them.
constexpr int kTextLimit = 80;
} // namespace

AxProbe::AxProbe(Accessibility* ax, qint64 ownPid) : ax_(ax), ownPid_(ownPid) {}

std::optional<AxValue> AxProbe::read(const AxElement& e, AxAttribute which) const
{
    // Every attribute read passes through here, so a null service or null element gives none
    // before the platform is asked.
    if (!ax_ || !e)
        return std::nullopt;
    return ax_->attribute(e, which);
}

AxElement AxProbe::axHit(double gx, double gy) const
{
    if (!ax_ || !ax_->trusted())
        return nullptr;
    // the platform's hit test takes single-precision coordinates
    const AxElement e = ax_->elementAt(QPointF(float(gx), float(gy)));
    if (!e)
        return nullptr;
    // The owner's process id arrives as a number and is truncated to an integer before the
    // comparison; an element whose pid cannot be read is still returned.
    if (const std::optional<double> pid = axNum(e, AxAttribute::ProcessId); pid && qint64(*pid) == ownPid_)
        return nullptr;
    return e;
}

std::optional<QRectF> AxProbe::axFrame(const AxElement& e) const
{
    const std::optional<AxValue> v = read(e, AxAttribute::Frame);
    if (const QRectF* r = v ? std::get_if<QRectF>(&*v) : nullptr)
        return *r;
    return std::nullopt;
}

std::optional<QString> AxProbe::axRole(const AxElement& e) const
{
    const std::optional<AxValue> v = read(e, AxAttribute::Role);
    if (const QString* s = v ? std::get_if<QString>(&*v) : nullptr)
        return *s;
    return std::nullopt;
}

std::optional<QString> AxProbe::axText(const AxElement& e) const
{
    // A Secret attribute with any value, of whatever type, marks a password field and suppresses
    // all text.
    if (!e || read(e, AxAttribute::Secret))
        return std::nullopt;
    for (AxAttribute which : {AxAttribute::Title, AxAttribute::Description, AxAttribute::Value}) {
        const std::optional<AxValue> v = read(e, which);
        const QString* s = v ? std::get_if<QString>(&*v) : nullptr;
        if (!s)
            continue;
        const QString t = s->trimmed();
        // A candidate that is empty after trimming, or 80 characters or longer, falls through to
        // the next attribute; a 120-character title, for example, leaves the description to
        // answer.
        if (!t.isEmpty() && t.size() < kTextLimit)
            return t;
    }
    return std::nullopt;
}

std::optional<double> AxProbe::axNum(const AxElement& e, AxAttribute which) const
{
    const std::optional<AxValue> v = read(e, which);
    if (const double* d = v ? std::get_if<double>(&*v) : nullptr)
        return *d;
    return std::nullopt;
}

AxElement AxProbe::axParent(const AxElement& e) const
{
    return axChild(e, AxAttribute::Parent);
}

AxElement AxProbe::axChild(const AxElement& e, AxAttribute which) const
{
    const std::optional<AxValue> v = read(e, which);
    if (const AxElement* c = v ? std::get_if<AxElement>(&*v) : nullptr)
        return *c;
    return nullptr;
}

AxElement AxProbe::scrollArea(const AxElement& from) const
{
    AxElement cur = from;
    // The loop also stops when a parent read gives null, which happens at the top of the
    // hierarchy.
    for (int i = 0; cur && i < kScrollAreaLookups; ++i) {
        if (axRole(cur) == QStringLiteral("AXScrollArea"))
            return cur;
        cur = axParent(cur);
    }
    return nullptr;
}

std::optional<ScrollSample> AxProbe::readScroll(const AxElement& area) const
{
    ScrollSample s;
    auto bar = [&](AxAttribute which, double& value, double& min, double& max, bool& has) {
        const AxElement b = axChild(area, which);
        const std::optional<double> v = b ? axNum(b, AxAttribute::Value) : std::nullopt;
        if (!v)
            return;
        value = *v;
        // A bar with no min or max gets 0 and 1, a range that scrollPoints treats as fraction-only
        // and ignores.
        min = axNum(b, AxAttribute::MinValue).value_or(0);
        max = axNum(b, AxAttribute::MaxValue).value_or(1);
        has = true;
    };
    bar(AxAttribute::VerticalScrollBar, s.v, s.vMin, s.vMax, s.hasV);
    bar(AxAttribute::HorizontalScrollBar, s.h, s.hMin, s.hMax, s.hasH);
    // One bar is enough; the missing bar's has flag stays false and its fields keep their
    // defaults.
    if (!s.hasV && !s.hasH)
        return std::nullopt;
    return s;
}

std::optional<double> scrollPoints(double oldValue, double newValue, double min, double max)
{
    const double range = max - min;
    // Example: min 0 and max 1 give a range of 1, which is not over 1.5, so there is no delta; min
    // 0 and max 2400 with values 100 then 340 give 240.
    if (!std::isfinite(oldValue) || !std::isfinite(newValue) || !std::isfinite(range) || range <= 1.5)
        return std::nullopt;
    return newValue - oldValue;
}
