/*
 * Closes the held handle before taking another, skipping both "no handle" values.
 */
#include "base/handle.h"

#include <windows.h>

namespace vv {

bool OwnedHandle::valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

void OwnedHandle::reset(Raw h) {
  if (valid()) CloseHandle(h_);
  h_ = h;
}

}  // namespace vv
