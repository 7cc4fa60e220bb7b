#pragma once
#include <QString>

namespace zk::shell {

// Top-level windows of other programs on an X11 desktop, through the EWMH
// properties of the window manager (_NET_CLIENT_LIST, _NET_WM_NAME, _NET_WM_PID,
// _NET_ACTIVE_WINDOW). Without X11 - the offscreen platform of the tests, Wayland
// without XWayland, no DISPLAY - every call answers "not found".

// Whether an X11 display can be asked: under a Qt GUI application only on the
// "xcb" platform; otherwise when DISPLAY is set.
bool hasX11Display();

// The first top-level window whose title equals `title` without regard to case,
// as Windows compares captions; 0 when there is none.
quint32 findTopLevelWindow(const QString &title);

// Finds the window by its title and asks the window manager to activate it (which
// also restores a minimised window) and raises it. False when it was not found.
bool bringWindowToFront(const QString &title);

// Whether the process shows a top-level window (a managed client with that
// _NET_WM_PID, or a mapped child of the root window when no manager runs).
bool processHasWindow(qint64 pid);

} // namespace zk::shell
