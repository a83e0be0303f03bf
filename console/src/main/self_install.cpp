// Self-installation
//  - asking an installed copy for its version (with a time limit)
//  - shortcuts through a ".tmp" name
//  - the installation steps
//  - the single instance per data folder
#include "main/self_install.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <thread>

#include "base/file.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/utf.h"
#include "hooks/test_hooks.h"
#include "log/log.h"
#include "main/install_rules.h"
#include "main/startup_facts.h"
#include "settings/settings.h"

namespace vv::main {
namespace {

constexpr GUID k_folder_programs = {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}};
constexpr GUID k_folder_desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
constexpr GUID k_shell_link = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// An installed copy that does not answer within this time counts as not newer.
constexpr auto k_version_query_limit = std::chrono::seconds(10);

// The hex code comes first, so a code without a system message still leaves something to look up
// in the log.
std::string hresult_text(HRESULT hr) {
  std::string msg = files::system_message(static_cast<std::uint32_t>(hr));
  return files::hex_code(static_cast<std::uint32_t>(hr)) + (msg.empty() ? "" : " " + msg);
}

void warn(const std::string& message) { log::write(log::Level::Warn, "namestitev", message); }

// Runs the installed copy with "--package-info" and returns what it printed.
std::optional<std::string> query_package_info(const std::wstring& program) {
  // TRUE makes both pipe handles inheritable, which the child needs for the write end. The read
  // end is taken out of inheritance again below, so it stays with this process.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  OwnedHandle read_end, write_end;
  if (!CreatePipe(read_end.put(), write_end.put(), &sa, 0)) return std::nullopt;
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end.get();
  // CreateProcessW may write into the command line it is given, so it needs this modifiable buffer
  // rather than a constant string.
  std::wstring cmd = command_line(program, {L"--package-info"});
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return std::nullopt;
  OwnedHandle process{pi.hProcess}, thread{pi.hThread};
  // With this process's copy of the write end gone, the child's side is the remaining writer, and
  // peeking at the drained pipe fails once that side closes.
  write_end.reset();

  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + k_version_query_limit;
  for (;;) {
    DWORD avail = 0;
    // ReadFile would block on an empty pipe and defeat the deadline, so each read follows a peek
    // and asks for no more than is there. Reading stops once 65536 bytes are held; as one read
    // adds up to 4096, the text can reach 69631 bytes.
    while (PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &avail, nullptr) && avail > 0 && out.size() < 65536) {
      char buf[4096];
      DWORD got = 0;
      if (!ReadFile(read_end.get(), buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) break;
      out.append(buf, got);
    }
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
      // The child may have written between the last peek and its exit, so the pipe is looked at
      // once more before the text counts as complete. The exit code plays no part.
      if (PeekNamedPipe(read_end.get(), nullptr, 0, nullptr, &avail, nullptr) && avail > 0 && out.size() < 65536) continue;
      return out;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      TerminateProcess(process.get(), 1);
      return std::nullopt;
    }
    // Waits on the process rather than sleeping: an exit wakes the loop at once, and otherwise the
    // pipe is polled again after 20 ms.
    WaitForSingleObject(process.get(), 20);
  }
}

// Saves the shortcut under a temporary name, then moves it over the real one.
void make_shortcut(const std::wstring& folder, const std::wstring& target, const std::wstring& work_dir) {
  const std::wstring final_path = files::join(folder, std::wstring(product_name) + L".lnk");
  // The process id keeps two copies that install at the same time from saving to the same
  // temporary file.
  const std::wstring tmp = files::join(folder, std::wstring(product_name) + L"." +
                                                   std::to_wstring(GetCurrentProcessId()) + L".tmp");
  std::string failure;
  IShellLinkW* link = nullptr;
  // This needs COM initialised on the calling thread; without it the call fails and the function
  // ends in the warning below.
  HRESULT hr = CoCreateInstance(k_shell_link, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) {
    // hr carries the first failure through the chain: each later step is skipped once one has
    // failed, while both interfaces are still released on the paths where they were obtained.
    hr = link->SetPath(target.c_str());
    if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(work_dir.c_str());
    if (SUCCEEDED(hr)) hr = link->SetDescription(L"Reriziv za tehnike");
    if (SUCCEEDED(hr)) hr = link->SetIconLocation(target.c_str(), 0);
    IPersistFile* file = nullptr;
    if (SUCCEEDED(hr)) hr = link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Save(tmp.c_str(), TRUE);
      file->Release();
    }
    link->Release();
  }
  // The rename is tried after a complete save, so a failed save leaves an existing shortcut as it
  // was.
  if (FAILED(hr)) {
    failure = hresult_text(hr);
  } else if (auto st = files::rename_replace(tmp, final_path); !st) {
    failure = st.error().message;
  }
  if (failure.empty()) return;
  (void)files::remove(tmp);
  // A missing shortcut is reported in the log and not to the caller, so the installation goes on
  // without it.
  warn("bližnjice v " + narrow(folder) + " ni bilo mogoče ustvariti: " + failure);
}

}  // namespace

// Two spellings of one folder must compare equal, so the system is asked for the final path, which
// resolves links. A path that cannot be opened keeps its given text and is still trimmed and
// lower-cased.
std::wstring normalize_path(const std::wstring& path) {
  std::wstring text = path;
  // No access rights are requested because the handle serves for the name query alone.
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a directory to be opened at all.
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    std::wstring buf(1024, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs, so one retry with that size
    // follows. If the retry fails too, the given text stays in use.
    if (n >= buf.size()) {
      buf.resize(n + 1);
      n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    }
    if (n > 0 && n < buf.size()) text.assign(buf.data(), n);
    CloseHandle(h);
  }
  while (!text.empty() && text.back() == L'\\') text.pop_back();
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Empty when the shell does not know the folder or gives a path that is not absolute, so callers
// need no check of their own.
std::optional<std::wstring> known_folder_path(const GUID& id) {
  PWSTR p = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &p);
  std::optional<std::wstring> out;
  if (SUCCEEDED(hr) && p && is_absolute_windows_path(p)) out = std::wstring(p);
  // The shell's string has to be freed whether or not the call succeeded; CoTaskMemFree accepts
  // null.
  CoTaskMemFree(p);
  return out;
}

// Works in a fixed order: reasons not to install, the copy, the shortcuts, then the start of the
// installed program. True comes from a successful start alone, so false can also follow after
// files were already copied.
bool self_install(const std::vector<std::wstring>& args) {
  const auto test_hooks = hooks::test_hooks();
  bool own_data = false;
  const std::wstring test_root = test_hooks->test_install.value_or(L"");
  // A relative test root counts as none, so it cannot redirect the installation to a place that
  // depends on the working folder.
  const bool test = test_hooks->test_install && is_absolute_windows_path(test_root);
  const bool hidden = test_hooks->hidden.has_value();
  files::env(L"RUVEDIRADORUZ_ADMIN_DATA", &own_data);
  // A hidden run or one with its own data folder does not install itself, unless a test root is
  // given.
  if (!test && (hidden || own_data)) return false;
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == L"--portable") return false;

  const std::wstring self = files::program_path();
  if (self.empty()) return false;
  bool local_present = false;
  const std::wstring root = test ? test_root : files::env(L"LOCALAPPDATA", &local_present);
  if (!test && (!local_present || !is_absolute_windows_path(root))) return false;
  const std::wstring install_dir = files::join(files::join(root, L"Programs"), product_name);
  const std::wstring self_dir = files::parent(self);
  // Stops the installed copy from installing and starting itself again. Both sides go through
  // normalize_path because the same folder may be reached by a link or in other letter case.
  if (self_dir.empty() || normalize_path(self_dir) == normalize_path(install_dir)) return false;
  // The + 1 steps over the backslash: for C:\D\a.exe in folder C:\D, which has 4 characters, the
  // name starts at index 5.
  if (!is_downloaded_copy_name(std::wstring_view(self).substr(self_dir.size() + 1))) return false;

  const std::wstring installed = files::join(install_dir, std::wstring(product_name) + L".exe");
  const auto is_file = [](const std::wstring& p) {
    const DWORD a = GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  };
  bool keep_installed = false;
  if (is_file(installed)) {
    const auto info = query_package_info(installed);
    // A copy that gives no answer, or does not report a newer version, is replaced; a newer one
    // stays and is merely started.
    keep_installed = info && newer_installed_version(*info).has_value();
  }
  if (!keep_installed) {
    if (!files::create_dirs(install_dir)) {
      const Error e = files::last_error("Mape ni mogoče ustvariti");
      warn("mape " + narrow(install_dir) + " ni mogoče ustvariti: " + e.message);
      return false;
    }
    // The temporary file lies in the target folder, so the rename stays on one volume, and a
    // half-finished copy does not appear under the real name.
    const std::wstring tmp = files::join(install_dir, std::wstring(product_name) + L".exe.new-" +
                                                          std::to_wstring(GetCurrentProcessId()));
    Status copied = CopyFileW(self.c_str(), tmp.c_str(), FALSE) ? Status{} : Status{files::last_error("Kopiranje ni uspelo")};
    if (copied) copied = files::rename_replace(tmp, installed);
    if (!copied) {
      (void)files::remove(tmp);
      warn("konzole ni bilo mogoče kopirati v " + narrow(installed) + ": " + copied.error().message);
      // If replacing failed but an installed copy is still there, the shortcuts and the start go
      // on with that one.
      if (!is_file(installed)) return false;
    }
  }

  // In a test both shortcut folders lie under the test root, which leaves the user's real Start
  // menu and desktop alone.
  const std::optional<std::wstring> folders[] = {
      test ? std::optional<std::wstring>(files::join(root, L"Start")) : known_folder_path(k_folder_programs),
      test ? std::optional<std::wstring>(files::join(root, L"Desktop")) : known_folder_path(k_folder_desktop)};
  for (const auto& folder : folders) {
    if (!folder) continue;
    if (test) files::create_dirs(*folder);
    make_shortcut(*folder, installed, install_dir);
  }

  // The first argument is this copy's own program name and is dropped, since command_line gets the
  // installed path instead: {a.exe, --x} passes on --x. The check for an empty list keeps the
  // range from starting past its end.
  std::wstring cmd = command_line(installed, std::vector<std::wstring>(args.begin() + (args.empty() ? 0 : 1), args.end()));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(installed.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, install_dir.c_str(), &si, &pi)) {
    warn("nameščene konzole ni bilo mogoče zagnati: " + files::last_error("Zagon ni uspel").message);
    return false;
  }
  // Closing the handles does not end the started process; it runs on by itself.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  log::write(log::Level::Info, "namestitev",
             std::string("reriziv ") + std::string(program_version) + " je nameščena v " + narrow(install_dir) +
                 " z bližnjico na namizju in v Start; zagnana je od tam");
  return true;
}

bool claim_single_instance(bool after_update) {
  const std::wstring name = instance_mutex_name(settings::data_dir());
  // No pause follows the last attempt, so 20 attempts wait about 0.95 s (19 times 50 ms) and 60
  // about 2.95 s. The longer wait gives the process from before an update time to end.
  const int attempts = after_update ? 60 : 20;
  for (int k = 1; k <= attempts; ++k) {
    HANDLE h = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!h) return false;
    // CreateMutexW also returns a handle when the mutex exists already. It must be closed before
    // the next attempt, or this process would itself keep the name alive and find it taken each
    // time.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(h);
      if (k < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Held until the process ends; the system releases it then.
    log::write(log::Level::Info, "zagon", "enkratni zagon: ta proces je edina reriziv za to mapo podatkov");
    return true;
  }
  if (HWND w = FindWindowW(console_window_class, product_name)) {
    ShowWindow(w, SW_RESTORE);
    SetForegroundWindow(w);
  }
  log::write(log::Level::Warn, "zagon", "druga reriziv že teče za to mapo podatkov: jo prinesem v ospredje in končam");
  log::event("second instance: left");
  return false;
}

}  // namespace vv::main
