// The computer's own zone for local_time_text: the daylight-saving rule of the
// converted date applies.
#include <windows.h>

#include "present/time_text.h"

namespace vv::present {

const LocalZone& system_local_zone() {
  static const LocalZone zone = [](const CivilMinute& utc) -> std::optional<CivilMinute> {
    // SYSTEMTIME holds 16-bit fields; anything outside them cannot be converted.
    if (utc.date.year < 1601 || utc.date.year > 30827) return std::nullopt;
    SYSTEMTIME in{};
    in.wYear = static_cast<WORD>(utc.date.year);
    in.wMonth = static_cast<WORD>(utc.date.month);
    in.wDay = static_cast<WORD>(utc.date.day);
    in.wHour = static_cast<WORD>(utc.hour);
    in.wMinute = static_cast<WORD>(utc.minute);
    SYSTEMTIME out{};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &in, &out)) return std::nullopt;
    return CivilMinute{CivilDate{out.wYear, out.wMonth, out.wDay}, out.wHour, out.wMinute};
  };
  return zone;
}

}  // namespace vv::present
