/*
 * Builds a command line and gives it either to the test hook or to CreateProcessW. Opening a
 * target takes the same path, with rundll32 found in the system folder. The hook is process-wide
 * and is read and replaced under hook_lock.
 */
#include "shell/process_launcher.h"

#include <windows.h>

#include <mutex>

#include "base/command_line.h"
#include "base/utf.h"
#include "log/log.h"

namespace vv::shell {
namespace {

std::mutex hook_lock;
LaunchHook& hook() {
  static LaunchHook h;
  return h;
}

std::wstring system_program(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a length written. The empty path makes
  // launch_program return false.
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\" + name;
}

}  // namespace

void set_launch_hook_for_tests(LaunchHook h) {
  std::lock_guard<std::mutex> lock(hook_lock);
  hook() = std::move(h);
}

bool launch_program(const std::wstring& program, const std::vector<std::wstring>& args) {
  if (program.empty()) return false;
  std::wstring command = command_line(program, args);
  // Only the program: an address may carry a one-time sign-in link.
  log::write(log::Level::Info, "zagon", "program: " + narrow(program.substr(program.find_last_of(L"\\/") + 1)));
  {
    // The hook runs with the lock held, so it must not launch programs or replace itself:
    // std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(hook_lock);
    if (hook()) return hook()(program, command);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The program by its full path, never searched for in the current folder.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool open_with_default_program(const std::wstring& target) {
  return launch_program(system_program(L"rundll32.exe"), {L"url.dll,FileProtocolHandler", target});
}

}  // namespace vv::shell
