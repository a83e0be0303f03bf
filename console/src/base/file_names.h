#pragma once
// Local file names made from names that others chose (the server, a customer's
// computer): one base name that stays inside the folder it is joined to.
#include <string>
#include <string_view>

namespace vv::files {

// The last component of the name, without a drive, with the characters Windows
// refuses replaced by "_", trailing dots and blanks and leading blanks removed,
// cut to 150 bytes; the fallback for an empty, dot-only or device name.
std::string safe_base_name(std::string_view name, std::string_view fallback);

// "name (n).ext": the number goes before the last dot, unless that dot starts the name.
std::string numbered_name(std::string_view name, unsigned n);

}  // namespace vv::files
