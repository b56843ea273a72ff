#pragma once
#include "platform/WindowList.h"
#include "platform/linux/DesktopEntryNames.h"
#include <xcb/xcb.h>

// The window manager's stacking list (bottom to top, so reversed), or the root's children when no window
// manager runs. Only mapped windows; this process's windows and dock or desktop windows are left out.
class LinuxWindowList : public WindowList {
public:
    QList<WindowEntry> onScreenWindows() const override;

    // Client windows front to back, before any filtering.
    static QList<xcb_window_t> clientsFrontToBack();
    // One window's entry, or none when it should not be listed.
    std::optional<WindowEntry> describe(xcb_window_t client) const;
    // The application's display name for a window's WM_CLASS, with the desktop entry id when one matched.
    std::optional<QString> ownerName(xcb_window_t client, QString* entryId = nullptr) const;

private:
    mutable DesktopEntryNames names_;
};
