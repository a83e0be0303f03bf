/*
 * Starts the program in a fixed order: it answers the two output-only modes, opens the log,
 * installs the crash handlers, runs a test mode if asked, and otherwise goes through
 * self-installation, the single-instance claim and a staged update to the sign-in loop. A step
 * that finishes the process's work returns from main early. The hooks are read first because later
 * steps consult them, and the "log-sys" thread is waited for on each return after it starts.
 */
#include "main/main.h"

#include <windows.h>
#include <objbase.h>

#include "base/files.h"
#include "base/process_launch.h"
#include "base/threads.h"
#include "base/utf.h"
#include "base/worker.h"
#include "device/agent_command.h"
#include "hooks/test_hooks.h"
#include "log/export_html.h"
#include "log/log.h"
#include "main/cmdline_modes.h"
#include "main/self_install.h"
#include "main/signin_loop.h"
#include "main/std_streams.h"
#include "remote/file_workers.h"
#include "settings/settings.h"
#include "pages/file_chooser.h"
#include "update/update.h"

namespace vv::main {
namespace {

std::vector<std::wstring> environment_entries() {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return entries;
  // The block is a run of null-terminated strings closed by an empty one, so p steps over each
  // terminator: "A=1", "B=2" and an empty string give two entries.
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
  FreeEnvironmentStringsW(block);
  return entries;
}

std::string env_text(const wchar_t* name) {
  const std::string text = narrow(files::env(name));
  // These bytes are U+FFFD in UTF-8, the mark of text that could not be converted; such a value is
  // logged as empty rather than garbled.
  return text.find("\xEF\xBF\xBD") == std::string::npos ? text : std::string();
}

void log_startup_facts(std::size_t arg_count) {
  const auto info = [](const std::string& m) { log::write(log::Level::Info, "zagon", m); };
  info(banner_line());
  info(version_line(GetCurrentProcessId(), arg_count));
  info("program " + narrow(program_path()));
  info("računalnik " + env_text(L"COMPUTERNAME") + ", uporabnik " + env_text(L"USERNAME") + ", mapa podatkov " +
       narrow(settings::data_dir()));
  if (const auto names = test_variable_names(environment_entries()); !names.empty())
    info("preizkusne spremenljivke: " + join(names, ", "));
  MEMORYSTATUSEX mem{};
  // GlobalMemoryStatusEx fails unless the size is filled in first.
  mem.dwLength = sizeof mem;
  if (GlobalMemoryStatusEx(&mem)) info(memory_line(mem.ullTotalPhys, mem.ullAvailPhys));
  info("zasloni " + std::to_string(GetSystemMetrics(SM_CMONITORS)));
}

void set_dpi_awareness() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  // Looked up at run time because older Windows lacks the function, and a static import would keep
  // the program from starting there. If it is missing or refuses, the older call below takes over.
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    auto fn = reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (fn && fn(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  }
  SetProcessDPIAware();
}

// KX_TEST_LAUNCHES: programs are not started; each start is written to the
// log as "test: launch {command line}" for the end-to-end tests.
void record_launches_for_tests() {
  // Both launchers are replaced, and both report success, so the calling code goes on as if the
  // program had started.
  if (!hooks::test_hooks()->test_launches) return;
  (void)replace_process_launcher([](const std::wstring& program, const std::vector<std::wstring>& arguments) {
    log::event("test: launch " + narrow(command_line(program, arguments)));
    return true;
  });
  (void)replace_folder_launcher(
      [](const std::wstring& program, const std::vector<std::wstring>& arguments, const std::wstring& folder) {
        log::event("test: launch " + narrow(command_line(program, arguments)) + " in " + narrow(folder));
        return Status{};
      });
}

// The session window's file dialog and agent command live above the session
// module, which gets them here.
void hand_over_session_file_tools() {
  remote::set_file_tools(remote::FileTools{
      [](HWND owner, std::wstring_view title, std::wstring_view filter_name, std::wstring_view filter_pattern) {
        return pages::open_files_dialog(owner, title, pages::FileFilter{filter_name, filter_pattern});
      },
      [](const api::Client& client, std::string_view device_id, std::string_view command, nlohmann::json args,
         std::int64_t timeout_seconds) {
        return device::run_agent_command(client, device_id, command, std::move(args), timeout_seconds);
      }});
}

}  // namespace

void main() {
  // Recorded before other threads are started below.
  threads::mark_main_thread();
  hooks::set_test_hooks(hooks::read_environment());
  const std::vector<std::wstring> args = command_line_args();
  const std::wstring arg1 = args.size() > 1 ? args[1] : L"";

  // This mode and the next return before log::open, so they neither open the log nor start its
  // thread.
  if (arg1 == L"--export-log") {
    auto exported = log::export_html();
    if (exported) write_stdout(narrow(*exported) + "\n");
    else write_stderr(exported.error().message + "\n");
    return;
  }
  if (arg1 == L"--package-info") {
    print_package_info();
    return;
  }

  log::open();
  // Comes after log::open because the hook reports through the log.
  install_panic_hook();
  log_startup_facts(args.empty() ? 0 : args.size() - 1);
  start_log_sys();
  // Under Wine a process that ends while "log-sys" still waits on its child is
  // sometimes killed (exit code -9); every later way out waits for it first.
  struct LogSysWait {
    ~LogSysWait() { wait_for_log_sys(); }
  } log_sys_wait;

  record_launches_for_tests();
  hand_over_session_file_tools();
  // Has to come before the first window, since Windows fixes the process's DPI awareness once
  // windows exist. That includes the windows of the test modes below.
  set_dpi_awareness();
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // The test modes come before self-installation and the instance claim, so they can run from any
  // folder and beside a running console.
  if (arg1 == L"--fps-source") {
    run_fps_source(args);
    return;
  }
  if (arg1 == L"--bench-decode") {
    run_bench_decode(args);
    return;
  }
  // The order matters: the instance is claimed only by a process that is not handing over to an
  // installed copy, and a staged update is installed only by the process that got the claim.
  if (self_install(args)) return;
  if (!claim_single_instance(arg1 == L"--after-update")) return;
  if (update::install_staged()) {
    log::write(log::Level::Info, "zagon", "nameščena je pripravljena posodobitev, ta proces se konča");
    return;
  }
  if (const std::wstring self = program_path(); !self.empty()) {
    std::wstring old_path = files::with_extension(self, L"old");
    std::wstring update_path = files::with_extension(self, L"update");
    // Checked here so that a normal start, with no leftovers, creates no thread.
    if (files::exists(old_path) || files::exists(update_path)) {
      // Without a thread the leftovers wait for the next start.
      (void)start_detached("", [o = std::move(old_path), u = std::move(update_path)]() mutable {
        remove_update_leftovers_thread(std::move(o), std::move(u));
      });
    }
  }
  settings::Settings settings = settings::load();
  run_signin_loop(settings);
}

}  // namespace vv::main

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Returns before test_exit runs, so the wait for "log-sys" in its local destructor is already
  // over.
  vv::main::main();
  vv::log::test_exit(0);
  return 0;
}
