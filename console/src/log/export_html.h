#pragma once
// The log as one HTML page in the temporary folder.
#include <string>

#include "base/result.h"

namespace vv::log {

Result<std::wstring> export_html();

}  // namespace vv::log
