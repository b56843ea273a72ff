#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

// An element of another application's accessibility tree. Opaque: only the implementation that made it reads
// it. Handles stay valid after the element has gone away; reads on them then answer none.
class AxNode {
public:
    virtual ~AxNode() = default;
    // Equal for two handles of the same element.
    virtual const void* identity() const { return this; }
};
using AxElement = std::shared_ptr<const AxNode>;

// What can be read of an element. Role answers one of the role keys the notes use ("AXButton",
// "AXStaticText", "AXScrollArea", ...; "AXUnknown" for a role without a key).
enum class AxAttribute {
    ProcessId,            // number
    Role,                 // text
    Title,                // text
    Description,          // text
    Value,                // text (text fields, never of a password field) or number (bars, sliders)
    MinValue,             // number
    MaxValue,             // number
    Frame,                // rectangle in global top-left points (position and size in one read)
    Parent,               // element
    VerticalScrollBar,    // element
    HorizontalScrollBar,  // element
    Secret,               // number 1 for a password field, else absent
};
using AxValue = std::variant<QString, double, QRectF, AxElement>;

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether elements of other applications can be read (the accessibility bus is enabled).
    virtual bool trusted() const = 0;
    // Asks for access (enables the accessibility bus); the answer shows in a later trusted().
    virtual void requestTrust() = 0;

    // The deepest element of another process at a global point, or null. Never an element of this process.
    virtual AxElement elementAt(QPointF global) = 0;
    // One attribute of an element; none on any error, for an absent value and for a null element.
    virtual std::optional<AxValue> attribute(const AxElement& element, AxAttribute which) = 0;
};
