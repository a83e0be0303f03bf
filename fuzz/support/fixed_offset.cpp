// The native build has no Windows clocks: the device tools' local times use a
// fixed offset of one hour here.
#include "device_tools/time_helpers.h"

namespace vv::device_tools {

std::int64_t local_offset_seconds() { return 3600; }

}  // namespace vv::device_tools
