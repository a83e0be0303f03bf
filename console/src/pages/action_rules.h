#pragma once
// The pure rules of the action paths that work on files of this computer or
// open something outside the console: the parts of a "save:" and "sheet:"
// rest, the safe local names, the content type of an import, the size limits
// and the addresses handed to the default browser. No system calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_names.h"

namespace vv::pages {

inline constexpr const char* default_download_name = "prenos.bin";
inline constexpr const char* default_sheet_name = "list";
// A local script above 60 KiB goes as a program from a link instead.
inline constexpr std::uint64_t max_script_bytes = 61440;
// Backups and imports are sent from memory; a larger file is refused.
inline constexpr std::uint64_t max_upload_bytes = 200ull << 20;

struct PathAndName {
  std::string server_path;
  std::string name;
};
// "save:" rest: the server path before the first "|", the file name after it.
PathAndName split_save_rest(std::string_view rest);
// "sheet:" rest: the same with "list" as the name.
PathAndName split_sheet_rest(std::string_view rest);

// The one rule for local names from the server or a customer.
using files::safe_base_name;
using files::numbered_name;
// The sheet's local file name: the safe name and ".html".
std::string sheet_file_name(std::string_view name);

// "application/json" for a path ending in ".json" (exactly), else "text/csv".
const char* import_content_type(std::string_view path);

// The last component of a local Windows path.
std::string local_file_name(std::string_view path);

// "Datoteka je prevelika …" for a file above max_upload_bytes; none when it fits.
std::optional<std::string> upload_size_refusal(std::uint64_t size);

// The server's base address without trailing slashes, followed by the rest.
std::string web_address(std::string_view base, std::string_view rest);
// The address as the URL parser serialises it, when it is an absolute http or
// https URL with a host; nothing else is handed to the default browser.
std::optional<std::string> openable_web_url(std::string_view text);

}  // namespace vv::pages
