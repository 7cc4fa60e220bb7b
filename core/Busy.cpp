/*
 * Counts the living guards, so the flag falls only with the last one; releasing a guard twice
 * counts once.
 */
#include "core/Busy.h"

#include <QtGlobal>

namespace {
int busyDepth = 0;
bool busyFlag = false;
} // namespace

const bool &IsBusy = busyFlag;

BusyGuard::BusyGuard()
{
    ++busyDepth;
    busyFlag = true;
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
    Q_ASSERT(busyDepth > 0);
    busyFlag = --busyDepth > 0;
}
