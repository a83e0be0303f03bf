#pragma once
// Starting another program: one seam through which every "open this folder,
// file or tool" goes, so tests put a recorder in its place (under Wine the real
// start would open the host's programs). The command line is quoted by the
// rules CommandLineToArgvW reads it back with.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vv {

// One argument as CommandLineToArgvW gives it back: bare when it has no blank
// and no quote, else quoted, backslashes before a quote and at the end doubled.
std::wstring quote_argument(std::wstring_view argument);
// The program (quoted when it holds a blank; it cannot hold a quote) and its arguments.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);

// A program of the system folder, or of the Windows folder, by its full path:
// never one of the same name beside the console, in the working folder or on
// PATH. Empty when the folder cannot be read.
std::wstring system_program(const wchar_t* name);
std::wstring windows_program(const wchar_t* name);

// Starts the program without waiting for it; false when it could not be started.
using ProcessLauncher = std::function<bool(const std::wstring& program, const std::vector<std::wstring>& arguments)>;
bool launch_process(const std::wstring& program, const std::vector<std::wstring>& arguments);
// Tests put their recorder in; returns the launcher it replaced.
ProcessLauncher replace_process_launcher(ProcessLauncher launcher);

// A program named by its full path (never searched for), started in `folder`
// (empty: the console's own); the system's error text when it did not start.
using FolderLauncher = std::function<Status(const std::wstring& program, const std::vector<std::wstring>& arguments,
                                            const std::wstring& folder)>;
Status launch_process_in(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& folder);
FolderLauncher replace_folder_launcher(FolderLauncher launcher);

}  // namespace vv
