#include "main/self_install.h"

namespace vv::main {

// Not built yet: a copy never installs itself and every start owns its folder.
bool self_install(const std::vector<std::wstring>&) { return false; }
bool claim_single_instance(bool) { return true; }

}  // namespace vv::main
