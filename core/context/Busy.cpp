/*
 * Counts the live guards on a BusyState; m_held lets each guard give its count back once.
 */
#include "core/context/Busy.h"

#include <QtGlobal>

BusyGuard::BusyGuard(BusyState &state)
    : m_state(state)
{
    ++m_state.m_depth;
}

BusyGuard::~BusyGuard()
{
    release();
}

void BusyGuard::release()
{
    if (!m_held)
        return;
    m_held = false;
    Q_ASSERT(m_state.m_depth > 0);
    --m_state.m_depth;
}
