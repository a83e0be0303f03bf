/*
 * Forwards each call to the Windows slim lock and condition variable, using the pointer-sized
 * state_ members as the system objects. Their null start value equals the static initialiser, so
 * no set-up call is needed.
 */
#include "base/srw_lock.h"

#include <windows.h>

namespace vv {

static_assert(sizeof(SRWLOCK) == sizeof(void*));
static_assert(sizeof(CONDITION_VARIABLE) == sizeof(void*));

void SrwLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void SrwLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
bool SrwLock::try_lock() noexcept { return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)) != 0; }

void SrwCondition::wait(SrwLock& lock) noexcept {
  // Sleeping releases the lock; flags of 0 say it is held exclusively, as lock() takes it.
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&state_), reinterpret_cast<PSRWLOCK>(&lock.state_),
                            INFINITE, 0);
}
void SrwCondition::notify_one() noexcept { WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&state_)); }
void SrwCondition::notify_all() noexcept { WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&state_)); }

}  // namespace vv
