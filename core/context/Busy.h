#pragma once
// The program's busy state. While it is set, DDE "OPEN" commands are only kept
// and mask windows skip their DDE connects and the refreshes of their data,
// state, tab and activation handlers.
//
// The program's context holds the one state of a run (AppContext::busy) and
// hands it to whoever sets or reads it. It is set exactly while at least one
// BusyGuard on it lives. Guards nest: a mask built during the restore of the
// last run ends its own guard without clearing the restore's, and an error or
// an early return ends a guard like any other scope exit. Nobody sets it
// otherwise; main thread only.

class BusyState
{
public:
    BusyState() = default;
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

    bool isBusy() const { return m_depth > 0; }

private:
    friend class BusyGuard;
    int m_depth = 0;
};

class BusyGuard
{
public:
    explicit BusyGuard(BusyState &state);
    ~BusyGuard();
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    // Ends this guard before its scope does, for work that must run once the
    // guarded part is over (the record-change handler after a table opened).
    // The state stays set while an outer guard lives.
    void release();

private:
    BusyState &m_state;
    bool m_held = true;
};
