#pragma once
// How serious one finding of a device script is; the numbers are those the
// scripts' "KX|" lines and the reports use.
#include <cstdint>

namespace vv::checks {

enum class FindingLevel : std::uint8_t { Ok = 0, Info = 1, Opoz = 2, Napaka = 3 };

}  // namespace vv::checks
