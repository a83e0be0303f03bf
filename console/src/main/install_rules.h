#pragma once
// Pure rules of the self-installation and the single instance.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/process_launch.h"

namespace vv::main {

inline constexpr const wchar_t* product_name = L"Velostran Vuvi Reriziv";
inline constexpr const wchar_t* console_window_class = L"VelostranVuviQzConsole";

// A drive letter with a separator, or a UNC, device or verbatim prefix.
bool is_absolute_windows_path(std::wstring_view path);
// The file name of a downloaded copy ("VelostranVuviReriziv-1.4.72.exe").
bool is_downloaded_copy_name(std::wstring_view file_name);
// "Local\VelostranVuviQzConsole-" and the FNV-1a hash of the folder's UTF-8 path.
std::wstring instance_mutex_name(std::wstring_view data_dir);
// The installed copy's answer to "--package-info": its version when it is newer than ours.
std::optional<std::string> newer_installed_version(std::string_view package_info_output);
// Command lines are built by the one rule of base/process_launch.h.
using vv::command_line;
using vv::quote_argument;

}  // namespace vv::main
