#pragma once
#include "platform/Accessibility.h"
#include <QHash>
#include <QList>
#include <memory>

// An in-memory accessibility tree. Elements are made with add(); elementAt answers the last added element
// whose frame holds the point (add children after their parents). Attributes are plain values that a test may
// change between reads; a gone element answers nothing.
class FakeAccessibility : public Accessibility {
public:
    struct Node : AxNode {
        QHash<AxAttribute, AxValue> attrs;
        bool gone = false;
    };

    bool isTrusted = false;
    int requests = 0;
    mutable int hits = 0;
    mutable int reads = 0;
    QList<std::shared_ptr<Node>> nodes;

    bool trusted() const override { return isTrusted; }
    void requestTrust() override { ++requests; }

    // A new element with a frame (global points), role key and process id; parent when given.
    std::shared_ptr<Node> add(const QRectF& frame, const QString& role, const std::shared_ptr<Node>& parent = {},
                              double pid = 4242)
    {
        auto n = std::make_shared<Node>();
        n->attrs.insert(AxAttribute::Frame, frame);
        n->attrs.insert(AxAttribute::Role, role);
        n->attrs.insert(AxAttribute::ProcessId, pid);
        if (parent)
            n->attrs.insert(AxAttribute::Parent, AxElement(parent));
        nodes.append(n);
        return n;
    }
    // A scroll bar child of an area, with value, min and max.
    std::shared_ptr<Node> addBar(const std::shared_ptr<Node>& area, bool vertical, double v, double min, double max)
    {
        auto bar = add(QRectF(), QStringLiteral("AXScrollBar"), area);
        setBar(bar, v, min, max);
        area->attrs.insert(vertical ? AxAttribute::VerticalScrollBar : AxAttribute::HorizontalScrollBar, AxElement(bar));
        return bar;
    }
    static void setBar(const std::shared_ptr<Node>& bar, double v, double min, double max)
    {
        bar->attrs.insert(AxAttribute::Value, v);
        bar->attrs.insert(AxAttribute::MinValue, min);
        bar->attrs.insert(AxAttribute::MaxValue, max);
    }

    AxElement elementAt(QPointF global) override
    {
        ++hits;
        for (int i = int(nodes.size()) - 1; i >= 0; --i) {
            const auto f = nodes[i]->attrs.value(AxAttribute::Frame);
            if (!nodes[i]->gone && std::get_if<QRectF>(&f) && std::get<QRectF>(f).contains(global))
                return nodes[i];
        }
        return nullptr;
    }
    std::optional<AxValue> attribute(const AxElement& element, AxAttribute which) override
    {
        ++reads;
        const auto* n = dynamic_cast<const Node*>(element.get());
        if (!n || n->gone || !n->attrs.contains(which))
            return std::nullopt;
        return n->attrs.value(which);
    }
};
