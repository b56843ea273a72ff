#pragma once
#include "core/ScrollSample.h"
#include "platform/Accessibility.h"
#include <QRectF>
#include <QString>
#include <optional>

// The canvas's reads of other applications' accessibility elements. It keeps no state: every read is one
// platform attribute read, and any error or absent value counts as none.
class AxProbe {
public:
    // ax may be null (no platform service): every read answers none. ownPid: this process, never probed.
    AxProbe(Accessibility* ax, qint64 ownPid);

    // The element at a global point; none when not trusted or when it belongs to this process.
    AxElement axHit(double gx, double gy) const;
    std::optional<QRectF> axFrame(const AxElement& e) const;
    std::optional<QString> axRole(const AxElement& e) const;
    // The first of title, description and value that is a short text (trimmed, not empty, under 80 characters);
    // none for a password field.
    std::optional<QString> axText(const AxElement& e) const;
    std::optional<double> axNum(const AxElement& e, AxAttribute which) const;
    AxElement axParent(const AxElement& e) const;
    AxElement axChild(const AxElement& e, AxAttribute which) const;
    // The element itself or its nearest ancestor that is a scroll area, within 14 elements.
    AxElement scrollArea(const AxElement& from) const;
    // Both scroll bars of an area; none when neither gives a value.
    std::optional<ScrollSample> readScroll(const AxElement& area) const;

private:
    std::optional<AxValue> read(const AxElement& e, AxAttribute which) const;

    Accessibility* ax_;
    qint64 ownPid_;
};

// The change of a bar value in points: new - old when both are finite and the bar's range (max - min) is
// finite and over 1.5; none for a bar that reports only a 0 to 1 fraction.
std::optional<double> scrollPoints(double oldValue, double newValue, double min, double max);
