// Elements and their attributes through AT-SPI.
#include "platform/linux/AtspiNode.h"
#include "platform/linux/AtspiRoles.h"
#include "platform/linux/LinuxAccessibility.h"
#include <QCoreApplication>
#include <atspi/atspi.h>
#include <memory>

namespace {
// deepestAt stops after this many steps even if deeper objects keep answering.
constexpr int kMaxDepth = 32;          // levels below a top-level window
constexpr int kMaxChildren = 32;       // children looked at when searching a list of them
// A box with more than this many children is skipped entirely, not just cut short.
constexpr int kBarBoxChildren = 4;     // children of a box that may hold a scroll bar
// Within this time findBars keeps the earlier result, even when it found no bars.
constexpr int kBarsKeptMs = 3000;      // a scroll area's bars are searched again after this
// A longer field's value is cut to its first 256 characters.
constexpr int kTextRead = 256;         // characters of a text field read at most

// Ref owns one GObject reference and drops it when it goes out of scope; release() hands that
// reference to the caller.
struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using Ref = std::unique_ptr<AtspiAccessible, Unref>;

// Takes ownership of s: it is copied into a QString and then freed; a null string gives none.
std::optional<QString> text(gchar* s)
{
    if (!s)
        return std::nullopt;
    const QString out = QString::fromUtf8(s);
    g_free(s);
    return out;
}
} // namespace

// atspi_init is tried only once, because the result is stored in init_; a failure is never
// retried.
bool LinuxAccessibility::ready()
{
    if (init_ < 0) {
        const int r = atspi_init();
        // For example, r == 1 stores 0 (ready), while any other nonzero r stays as the failure
        // code.
        init_ = r == 1 ? 0 : r;   // 1: already set up by someone else in this process
        if (init_ == 0)
            AtspiCalls::applyLimit();
    }
    return init_ == 0;
}

// Scans the desktop's children for one whose process id matches, and returns a new reference the
// caller must drop, or null. Children that do not match are released by their Ref at the end of
// each pass. A failed child count leaves the loop empty.
AtspiAccessible* LinuxAccessibility::applicationOf(qint64 pid)
{
    Ref desktop(atspi_get_desktop(0));
    if (!desktop)
        return nullptr;
    // the registry and the bus answer these, not the programs themselves
    const std::optional<int> n = calls_.call<int>(0, [&](GError** e) { return atspi_accessible_get_child_count(desktop.get(), e); });
    for (int i = 0; n && i < *n; ++i) {
        Ref app(calls_.call<AtspiAccessible*>(0, [&](GError** e) {
            return atspi_accessible_get_child_at_index(desktop.get(), i, e);
        }).value_or(nullptr));
        if (!app)
            continue;
        const std::optional<guint> p = calls_.call<guint>(0, [&](GError** e) {
            return atspi_accessible_get_process_id(app.get(), e);
        });
        if (p && qint64(*p) == pid)
            return app.release();
    }
    return nullptr;
}

// Screen-coordinate bounds of object. The rectangle AT-SPI returns is freed here, and a failed or
// null answer gives none.
std::optional<QRectF> LinuxAccessibility::extents(AtspiAccessible* object, qint64 pid)
{
    const std::optional<AtspiRect*> r = calls_.call<AtspiRect*>(pid, [&](GError** e) {
        return atspi_component_get_extents(ATSPI_COMPONENT(object), ATSPI_COORD_TYPE_SCREEN, e);
    });
    if (!r || !*r)
        return std::nullopt;
    const QRectF out((*r)->x, (*r)->y, (*r)->width, (*r)->height);
    g_free(*r);
    return out;
}

// The raw AT-SPI role as an int, or none when the call fails.
std::optional<int> LinuxAccessibility::role(AtspiAccessible* object, qint64 pid)
{
    return calls_.call<int>(pid, [&](GError** e) { return int(atspi_accessible_get_role(object, e)); });
}

// Returns an owned reference to the first of app's first kMaxChildren children whose screen frame
// holds the point and that is showing. A child with no state set counts as showing.
AtspiAccessible* LinuxAccessibility::topLevelAt(AtspiAccessible* app, qint64 pid, QPointF global)
{
    const std::optional<int> n = calls_.call<int>(pid, [&](GError** e) { return atspi_accessible_get_child_count(app, e); });
    for (int i = 0; n && i < std::min(*n, kMaxChildren); ++i) {
        Ref w(calls_.call<AtspiAccessible*>(pid, [&](GError** e) {
            return atspi_accessible_get_child_at_index(app, i, e);
        }).value_or(nullptr));
        if (!w)
            continue;
        const std::optional<QRectF> f = extents(w.get(), pid);
        if (!f || !f->contains(global))
            continue;
        AtspiStateSet* states = atspi_accessible_get_state_set(w.get());
        const bool showing = !states || atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states)
            g_object_unref(states);
        if (showing)
            return w.release();
    }
    return nullptr;
}

// Takes ownership of from and returns an owned reference to the deepest object found. Each step
// asks the current object for its child at the point, with the coordinates truncated to whole
// pixels.
AtspiAccessible* LinuxAccessibility::deepestAt(AtspiAccessible* from, qint64 pid, QPointF global)
{
    // some toolkits answer only the direct child under the point, so go down until nothing deeper answers
    AtspiAccessible* cur = from;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        AtspiAccessible* next = calls_.call<AtspiAccessible*>(pid, [&](GError** e) {
            return atspi_component_get_accessible_at_point(ATSPI_COMPONENT(cur), int(global.x()), int(global.y()),
                                                           ATSPI_COORD_TYPE_SCREEN, e);
        }).value_or(nullptr);
        if (!next)
            break;
        // An object that returns itself ends the walk; its extra reference is dropped so the walk
        // does not repeat until kMaxDepth.
        if (next == cur) {
            g_object_unref(next);
            break;
        }
        // The previous level is dropped only once the deeper object is held.
        g_object_unref(cur);
        cur = next;
    }
    return cur;
}

AxElement LinuxAccessibility::elementAt(QPointF global)
{
    if (!ready())
        return nullptr;
    const std::optional<qint64> pid = windowPidAt_(global);
    // A zero or negative pid, this process's own pid, or a process that calls_ reports as hung all
    // give no element.
    if (!pid || *pid <= 0 || *pid == QCoreApplication::applicationPid() || calls_.hung(*pid))
        return nullptr;
    Ref app(applicationOf(*pid));
    if (!app)
        return nullptr;
    AtspiAccessible* top = topLevelAt(app.get(), *pid, global);
    if (!top)
        return nullptr;
    // The AtspiNode receives the reference that deepestAt returned.
    return std::make_shared<AtspiNode>(deepestAt(top, *pid, global), *pid);
}

// A password role settles it at once. Otherwise the object's text-input-type attribute is
// compared, ignoring case, with "password".
bool LinuxAccessibility::secret(const AtspiNode& node)
{
    if (role(node.object, node.pid) == ATSPI_ROLE_PASSWORD_TEXT)
        return true;
    // browsers mark password inputs by an object attribute rather than by role
    const std::optional<GHashTable*> attrs = calls_.call<GHashTable*>(node.pid, [&](GError** e) {
        return atspi_accessible_get_attributes(node.object, e);
    });
    if (!attrs || !*attrs)
        return false;
    const auto* type = static_cast<const char*>(g_hash_table_lookup(*attrs, "text-input-type"));
    const bool password = type && g_ascii_strcasecmp(type, "password") == 0;
    // The looked-up string belongs to the table, so the comparison is made before the table is
    // released.
    g_hash_table_unref(*attrs);
    return password;
}

void LinuxAccessibility::findBars(const AtspiNode& node)
{
    AtspiNode::Bars& bars = node.bars;
    // A search made less than kBarsKeptMs ago is reused as it stands.
    if (bars.searched.isValid() && bars.searched.elapsed() < kBarsKeptMs)
        return;
    // Both slots are cleared before searching again, so a bar that went away reads as none.
    bars = AtspiNode::Bars();
    bars.searched.start();
    // Orientation comes from the VERTICAL and HORIZONTAL states, and VERTICAL wins when both are
    // set. With neither state, the shape decides: a 12×300 child is vertical.
    auto consider = [&](AtspiAccessible* child) {
        bool vertical = false;
        AtspiStateSet* states = atspi_accessible_get_state_set(child);
        const bool v = states && atspi_state_set_contains(states, ATSPI_STATE_VERTICAL);
        const bool h = states && atspi_state_set_contains(states, ATSPI_STATE_HORIZONTAL);
        if (states)
            g_object_unref(states);
        if (v || h) {
            vertical = v;
        } else {
            const std::optional<QRectF> f = extents(child, node.pid);
            if (!f)
                return;
            vertical = f->height() > f->width();
        }
        AxElement& slot = vertical ? bars.vertical : bars.horizontal;
        // Only the first bar found for each orientation is kept; the node gets its own added
        // reference to it.
        if (!slot)
            slot = std::make_shared<AtspiNode>(ATSPI_ACCESSIBLE(g_object_ref(child)), node.pid);
    };
    // a scroll bar is a child of the area, or a child of a small box among its children
    auto search = [&](AtspiAccessible* parent, int limit, bool descend, auto& self) -> void {
        const std::optional<int> n = calls_.call<int>(node.pid, [&](GError** e) {
            return atspi_accessible_get_child_count(parent, e);
        });
        if (!n || (!descend && *n > limit))
            return;
        for (int i = 0; i < std::min(*n, limit); ++i) {
            Ref c(calls_.call<AtspiAccessible*>(node.pid, [&](GError** e) {
                return atspi_accessible_get_child_at_index(parent, i, e);
            }).value_or(nullptr));
            if (!c)
                continue;
            const std::optional<int> r = role(c.get(), node.pid);
            if (r == ATSPI_ROLE_SCROLL_BAR)
                consider(c.get());
            else if (descend && r && atspiContainerRole(*r))
                self(c.get(), kBarBoxChildren, false, self);
        }
    };
    search(node.object, kMaxChildren, true, search);
}

AxElement LinuxAccessibility::scrollBar(const AtspiNode& node, bool vertical)
{
    // a bar that went away reads as none until the next search
    findBars(node);
    return vertical ? node.bars.vertical : node.bars.horizontal;
}

// A scroll pane always counts as a scroll area. A container counts only when findBars finds at
// least one bar in it, which can mean a child search. All other roles never count.
bool LinuxAccessibility::isScrollArea(const AtspiNode& node, int atspiRole)
{
    if (atspiRole == ATSPI_ROLE_SCROLL_PANE)
        return true;
    if (!atspiContainerRole(atspiRole))
        return false;
    findBars(node);
    return node.bars.vertical || node.bars.horizontal;
}

// Any which other than MinValue or MaxValue reads the current value; a failed call gives none.
std::optional<AxValue> LinuxAccessibility::value(const AtspiNode& node, AxAttribute which)
{
    AtspiValue* v = ATSPI_VALUE(node.object);
    std::optional<double> d;
    if (which == AxAttribute::MinValue)
        d = calls_.call<double>(node.pid, [&](GError** e) { return atspi_value_get_minimum_value(v, e); });
    else if (which == AxAttribute::MaxValue)
        d = calls_.call<double>(node.pid, [&](GError** e) { return atspi_value_get_maximum_value(v, e); });
    else
        d = calls_.call<double>(node.pid, [&](GError** e) { return atspi_value_get_current_value(v, e); });
    if (!d)
        return std::nullopt;
    return *d;
}

std::optional<AxValue> LinuxAccessibility::attribute(const AxElement& element, AxAttribute which)
{
    const auto* node = dynamic_cast<const AtspiNode*>(element.get());
    // Gives none for an element that is not an AtspiNode, when AT-SPI is not ready, or when the
    // element's process is hung.
    if (!node || init_ != 0 || calls_.hung(node->pid))
        return std::nullopt;
    AtspiAccessible* o = node->object;
    switch (which) {
    case AxAttribute::ProcessId:
        // The process id is known without asking the process.
        return double(node->pid);
    case AxAttribute::Role: {
        const std::optional<int> r = role(o, node->pid);
        if (!r || *r == ATSPI_ROLE_INVALID)
            return std::nullopt;
        // Roles are named by atspiRoleKey, except containers with bars, which are reported as
        // "AXScrollArea".
        return isScrollArea(*node, *r) ? QStringLiteral("AXScrollArea") : atspiRoleKey(*r);
    }
    case AxAttribute::Title:
        if (auto t = text(calls_.call<gchar*>(node->pid, [&](GError** e) { return atspi_accessible_get_name(o, e); }).value_or(nullptr)))
            return *t;
        return std::nullopt;
    case AxAttribute::Description:
        if (auto t = text(calls_.call<gchar*>(node->pid, [&](GError** e) { return atspi_accessible_get_description(o, e); }).value_or(nullptr)))
            return *t;
        return std::nullopt;
    case AxAttribute::Value: {
        const std::optional<int> r = role(o, node->pid);
        // Non-text roles fall back to the numeric current value.
        if (!r || !atspiTextRole(*r))
            return value(*node, which);
        // the text of a password field is never fetched
        if (secret(*node))
            return std::nullopt;
        AtspiText* t = ATSPI_TEXT(o);
        const std::optional<int> n = calls_.call<int>(node->pid, [&](GError** e) { return atspi_text_get_character_count(t, e); });
        if (!n)
            return std::nullopt;
        if (auto s = text(calls_.call<gchar*>(node->pid, [&](GError** e) {
                // Reads characters 0 to min(count, kTextRead); a count of 1000 reads the first
                // 256.
                return atspi_text_get_text(t, 0, std::min(*n, kTextRead), e);
            }).value_or(nullptr)))
            return *s;
        return std::nullopt;
    }
    case AxAttribute::MinValue:
    case AxAttribute::MaxValue:
        return value(*node, which);
    case AxAttribute::Frame:
        if (const std::optional<QRectF> f = extents(o, node->pid))
            return *f;
        return std::nullopt;
    case AxAttribute::Parent: {
        // The parent becomes a new node for the same process; an object with no parent gives none.
        AtspiAccessible* p = calls_.call<AtspiAccessible*>(node->pid, [&](GError** e) {
            return atspi_accessible_get_parent(o, e);
        }).value_or(nullptr);
        if (!p)
            return std::nullopt;
        return AxElement(std::make_shared<AtspiNode>(p, node->pid));
    }
    case AxAttribute::VerticalScrollBar:
    case AxAttribute::HorizontalScrollBar:
        if (AxElement bar = scrollBar(*node, which == AxAttribute::VerticalScrollBar))
            return bar;
        return std::nullopt;
    case AxAttribute::Secret:
        // Secret is 1.0 for a password field; other fields give none rather than 0.
        if (secret(*node))
            return 1.0;
        return std::nullopt;
    }
    return std::nullopt;
}
