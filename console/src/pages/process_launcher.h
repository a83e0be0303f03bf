#pragma once
// How the main window starts other programs (the default browser through
// rundll32, Microsoft Edge): through the one launcher of base/process_launch.h,
// which tests replace, with only the program's name in the log.
#include <string>
#include <vector>

namespace vv::pages {

// Starts `program` (a full path) with the arguments; false when it did not start.
bool launch_program(const std::wstring& program, const std::vector<std::wstring>& args);

// rundll32.exe of the system folder with "url.dll,FileProtocolHandler" and the target.
bool open_with_default_program(const std::wstring& target);

}  // namespace vv::pages
