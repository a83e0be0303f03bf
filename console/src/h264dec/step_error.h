#pragma once
// Inside the module: a failed system step as an error with its HRESULT, the
// step in Slovenian and the system's text when it has one.
#include <windows.h>

#include "base/result.h"

namespace vv::h264dec {

Error step_failed(HRESULT hr, const char* what);

}  // namespace vv::h264dec
