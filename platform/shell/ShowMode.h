#pragma once

namespace zk::shell {

// The Windows show modes (SW_*) that settings and callers pass with a program start.
// The value is kept with the start; this platform cannot tell a started program how
// to show its first window, so only the desktop's own defaults apply.
enum class ShowMode : int {
    Hide = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    ShowNoActivate = 4,
    Show = 5,
    Minimize = 6,
    ShowMinNoActive = 7,
    ShowNA = 8,
    Restore = 9,
    ShowDefault = 10,
    ForceMinimize = 11,
};

// A stored number as a show mode; numbers outside 0..11 give ShowNormal.
constexpr ShowMode showModeFromInt(int value)
{
    return value >= 0 && value <= 11 ? static_cast<ShowMode>(value) : ShowMode::ShowNormal;
}

} // namespace zk::shell
