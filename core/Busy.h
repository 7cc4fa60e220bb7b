#pragma once
// The program's busy flag. While it is set, DDE "OPEN" commands are only kept
// and mask windows skip their DDE connects and the refreshes of their data,
// state, tab and activation handlers.
//
// The flag is set exactly while at least one BusyGuard lives. Guards nest: a
// mask built during the restore of the last run ends its own guard without
// clearing the restore's, and an error or an early return ends a guard like
// any other scope exit. Nobody writes the flag directly; main thread only.

extern const bool &IsBusy;

class BusyGuard
{
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

    // Ends this guard before its scope does, for work that must run once the
    // guarded part is over (the record-change handler after a table opened).
    // The flag stays set while an outer guard lives.
    void release();

private:
    bool m_held = true;
};
