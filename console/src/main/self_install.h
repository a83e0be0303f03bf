#pragma once
// Self-installation of a downloaded copy and the one console per data folder.
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace vv::main {

// True when the installed copy was started and this process should end.
bool self_install(const std::vector<std::wstring>& args);
// False when another console owns this data folder (or its mutex cannot be made).
bool claim_single_instance(bool after_update);

// Folder paths in the form they are compared in: final path, no trailing
// backslash, lower case.
std::wstring normalize_path(const std::wstring& path);
std::optional<std::wstring> known_folder_path(const GUID& id);

}  // namespace vv::main
