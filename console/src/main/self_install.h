#pragma once
// Self-installation of a downloaded copy and the one console per data folder.
#include <string>
#include <vector>

namespace vv::main {

// True when the installed copy was started and this process should end.
bool self_install(const std::vector<std::wstring>& args);
// False when another console owns this data folder (or its mutex cannot be made).
bool claim_single_instance(bool after_update);

}  // namespace vv::main
