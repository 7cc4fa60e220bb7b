#pragma once
// The program's busy flag. While it is set, DDE "OPEN" commands are only kept
// and mask windows skip their DDE connects and the refreshes of their data,
// state, tab and activation handlers. It is set and cleared through the guard
// below, so an error or an early return never leaves it set.

// The flag itself; main thread only.
extern bool IsBusy;

class BusyGuard
{
public:
    enum class OnExit {
        Clear,   // the flag is false afterwards (the mask builder, reloads)
        Restore, // the flag gets back the value it had before (a mask's first show)
    };

    explicit BusyGuard(OnExit onExit = OnExit::Clear);
    ~BusyGuard();
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    bool wasBusy() const { return m_previous; }

private:
    bool m_previous;
    OnExit m_onExit;
};
