// The native build has no Windows time zone: the pages' texts of local times
// use a fixed zone an hour ahead of UTC here.
#include "present/time_text.h"

namespace vv::present {

const LocalZone& system_local_zone() {
  static const LocalZone zone = fixed_offset_zone(60);
  return zone;
}

}  // namespace vv::present
