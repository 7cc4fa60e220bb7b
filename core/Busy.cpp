#include "core/Busy.h"

bool IsBusy = false;

BusyGuard::BusyGuard(OnExit onExit)
    : m_previous(IsBusy)
    , m_onExit(onExit)
{
    IsBusy = true;
}

BusyGuard::~BusyGuard()
{
    IsBusy = m_onExit == OnExit::Restore ? m_previous : false;
}
