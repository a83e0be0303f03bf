// The start-up services that talk to the system: monitors, the system line,
// update leftovers and the fatal start error.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/files.h"
#include "base/handle.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "base/worker.h"
#include "hooks/test_hooks.h"
#include "log/log.h"
#include "main/main.h"

namespace vv::main {

// Set on each way out of log_sys_thread, and by start_log_sys when no thread starts, so that
// wait_for_log_sys does not sit out its full time for nothing.
std::atomic<bool> g_log_sys_done{false};

// Runs "cmd /C ver" without a window, collects its standard output through a pipe and logs the
// trimmed text as one line.
void log_sys_thread() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  OwnedHandle read_end, write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &sa, 0)) {
    g_log_sys_done = true;
    return;
  }
  // Both pipe ends are created inheritable; the child needs only the write end, so the read end is
  // taken out of inheritance.
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end.get();
  // Only standard output makes the line; whatever cmd writes to standard error stays out.
  si.hStdError = nullptr;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  // By its full path: a search would find a cmd.exe saved beside a downloaded copy first.
  const std::wstring program = system_program(L"cmd.exe");
  // CreateProcessW may write into the command line buffer, so it has to be a mutable string.
  std::wstring cmd = command_line(program, {L"/C", L"ver"});
  const BOOL started = !program.empty() && CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                                                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // Our copy of the write end must go before reading starts. While it is open, ReadFile would not
  // see the end of the pipe after the child exits, and the loop would hang.
  write_end.reset();
  if (!started) {
    g_log_sys_done = true;
    return;
  }
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(read_end.get(), buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string text = to_valid_utf8(out);
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.back())) text.pop_back();
  // ver prints an empty line first, so the leading white space is skipped as well.
  std::size_t b = 0;
  while (b < text.size() && is_space(text[b])) ++b;
  log::write(log::Level::Info, "zagon", "sistem " + text.substr(b));
  g_log_sys_done = true;
}

// Tries up to 40 times, 500 ms apart, so about 20 seconds: a program file cannot be deleted while
// it still runs. It returns as soon as both files are gone, and gives up silently otherwise.
void remove_update_leftovers_thread(std::wstring old_path, std::wstring update_path) {
  for (int pass = 0; pass < 40; ++pass) {
    if (files::exists(old_path)) DeleteFileW(old_path.c_str());
    if (files::exists(update_path)) DeleteFileW(update_path.c_str());
    if (!files::exists(old_path) && !files::exists(update_path)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

void fatal_start_error(std::string_view what, const Error& error) {
  // Logged before the hidden check, so a run without message boxes still leaves the reason in the
  // log.
  log::write(log::Level::Error, "okno",
             "odpiranje " + std::string(what) + " ni uspelo: " + files::hex_code(error.sys_code) + " " + error.message);
  if (hooks::hidden()) return;
  const std::string text = "Konzole na tem računalniku ni bilo mogoče odpreti (napaka pri risanju " + std::string(what) +
                           ").\n\nPoskusite znova. Če se ponovi, ponovno zaženite računalnik ali posodobite gonilnik "
                           "zaslona.\n\nPodrobnosti so zapisane v dnevniku:\n" +
                           narrow(log::file_path(0));
  MessageBoxW(nullptr, widen(text).c_str(), L"Velostran Vuvi reriziv", MB_OK | MB_ICONWARNING);
}

std::wstring program_path() { return files::program_path(); }

void start_log_sys() {
  // Without the thread there is no line to wait for at the end.
  if (!start_detached("log-sys", &log_sys_thread)) g_log_sys_done = true;
}

void wait_for_log_sys() {
  // At most 150 waits of 20 ms, about 3 seconds, so a stuck child process cannot hold up the
  // caller for longer.
  for (int i = 0; i < 150 && !g_log_sys_done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::vector<std::wstring> command_line_args() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  // The array and its strings are one allocation, freed once after the copies are made.
  if (argv) LocalFree(argv);
  return args;
}

}  // namespace vv::main
