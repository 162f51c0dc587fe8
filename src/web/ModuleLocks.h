// What the page modules answer when the lists a page needs stay locked by another operator
// past the module's time-out: one text, and the lock step every data operation begins with.
#pragma once

#include <cstdint>

#include "core/TListLocks.h"
#include "foundation/TString.h"

namespace ov {

inline constexpr const char* kListsLockedText =
    "This function is currently locked by another user. Try again in a few moments";

// Takes the guard's locks within `timeoutMs`; false with kListsLockedText in `error`. Any
// guard with `bool Lock(uint32_t)`: the list guard, or a record's own read or write guard.
template <typename TGuard>
bool LockOrFail(TGuard& guard, uint32_t timeoutMs, TString& error) {
  if (guard.Lock(timeoutMs)) return true;
  error = kListsLockedText;
  return false;
}

}  // namespace ov
