/*
 * Builds a quoted command line and starts a program through one of two replaceable launchers, one
 * answering with a bool and the other with a Status. A launch copies the current launcher under
 * g_lock and calls the copy after letting go of the lock; a replacement is swapped in under the
 * same lock. The default launchers call CreateProcessW and close both returned handles at once,
 * which leaves the child running on its own.
 */
#include "base/process_launch.h"

#include <windows.h>

#include <mutex>
#include <utility>

#include "base/files.h"

namespace vv {
namespace {

bool create_process(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // CreateProcessW may write into the command line, so it needs a mutable string of its own.
  std::wstring line = command_line(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The program is found the way the shell would find it: by the first token of the line.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

Status create_process_in(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& folder) {
  std::wstring line = command_line(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // With the application name given, Windows searches no folders; the program's name in the line
  // only serves as the child's first argument.
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    return make_error(files::system_message(GetLastError()));
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

// Guards both launcher objects: the two accessors below return references, so their callers hold
// it while reading or swapping.
std::mutex g_lock;
ProcessLauncher& current() {
  // Lives for the process: a download worker still running at exit may open its file.
  static auto* launcher = new ProcessLauncher(create_process);
  return *launcher;
}

FolderLauncher& current_in_folder() {
  static auto* launcher = new FolderLauncher(create_process_in);
  return *launcher;
}

}  // namespace

std::wstring quote_argument(std::wstring_view argument) {
  // An empty argument is quoted too, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 1 * 2 + 1 = 3: the first two read back as one
    // backslash, the third escapes the quote. Before other characters the run stays as it is.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  // The closing quote follows directly, so a trailing run is doubled; left single, its last
  // backslash would escape that quote.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& arguments) {
  // The program name is read up to the next quote, without escapes.
  std::wstring line = program.find_first_of(L" \t") == std::wstring_view::npos
                          ? std::wstring(program)
                          : L"\"" + std::wstring(program) + L"\"";
  for (const std::wstring& a : arguments) line += L" " + quote_argument(a);
  return line;
}

std::wstring system_program(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // For a buffer that is too small the call returns the size it needs, so n is a length only below
  // MAX_PATH.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\" + name;
}

std::wstring windows_program(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\" + name;
}

bool launch_process(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // Working on a copy lets a launcher call back into these functions without deadlocking on the
  // mutex.
  ProcessLauncher launcher;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    launcher = current();
  }
  return launcher && launcher(program, arguments);
}

ProcessLauncher replace_process_launcher(ProcessLauncher launcher) {
  std::lock_guard<std::mutex> lock(g_lock);
  return std::exchange(current(), std::move(launcher));
}

Status launch_process_in(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& folder) {
  FolderLauncher launcher;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    launcher = current_in_folder();
  }
  if (!launcher) return make_error("Programa ni bilo mogoče zagnati.");
  return launcher(program, arguments, folder);
}

FolderLauncher replace_folder_launcher(FolderLauncher launcher) {
  std::lock_guard<std::mutex> lock(g_lock);
  return std::exchange(current_in_folder(), std::move(launcher));
}

}  // namespace vv
