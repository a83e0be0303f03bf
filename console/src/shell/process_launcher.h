#pragma once
// The one place the main window starts other programs (the default browser
// through rundll32, Microsoft Edge, explorer): the command line is built by
// CommandLineToArgvW's rules, the process is never waited for, and its
// handles are closed at once.
#include <functional>
#include <string>
#include <vector>

namespace vv::shell {

// Starts `program` (a full path) with the arguments; false when it did not start.
bool launch_program(const std::wstring& program, const std::vector<std::wstring>& args);

// rundll32.exe of the system folder with "url.dll,FileProtocolHandler" and the target.
bool open_with_default_program(const std::wstring& target);

// Tests replace the start: the hook gets the program and the whole command line
// and answers whether it started. An empty hook restores the real start.
using LaunchHook = std::function<bool(const std::wstring& program, const std::wstring& command_line)>;
void set_launch_hook_for_tests(LaunchHook hook);

}  // namespace vv::shell
