#include "update/update.h"

namespace vv::update {

// Not built yet: nothing is ever staged.
bool install_staged() { return false; }

}  // namespace vv::update
