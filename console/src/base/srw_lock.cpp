#include "base/srw_lock.h"

#include <windows.h>

namespace vv {

static_assert(sizeof(SRWLOCK) == sizeof(void*));

void SrwLock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
void SrwLock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }
bool SrwLock::try_lock() noexcept { return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)) != 0; }

}  // namespace vv
