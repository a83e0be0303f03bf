// Installing a staged update: check it again, extract the program next to the
// running one, swap the two through the ".old" name, start the new program.
#include <windows.h>

#include "base/files.h"
#include "base/try.h"
#include "log/log.h"
#include "update/package_archive.h"
#include "update/update.h"
#include "update/version.h"

namespace vv::update {
namespace {

// Extracts the verified package's program into a new file at new_path.
Status write_new_program(const std::wstring& package_path, const nlohmann::json& record, const std::wstring& new_path) {
  // The package is verified before the new file is created, so a refused one writes nothing. A
  // later failure can leave a partial file at new_path, which the caller removes.
  VV_TRY_LET(package, verify_package(package_path, record));
  VV_TRY_LET(out, files::File::create(new_path));
  if (auto st = extract_program(*package, [&out](const std::uint8_t* d, std::size_t n) { return out->write_all(d, n); });
      !st)
    return st;
  return out->flush();
}

Status start_after_update(const std::wstring& program) {
  // The quotes keep a path with spaces as one argument. The string is not const because
  // CreateProcessW may write into its command line.
  std::wstring cmd = L"\"" + program + L"\" --after-update";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return files::last_error("Programa ni mogoče zagnati");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

// Which step of the swap failed and why; the staged files stay for the next try.
void install_failed(std::string_view step, const Error& error) {
  log::event("update install failed: " + std::string(step) + ": " + error.message);
}

// The caller holds folder_lock().
bool install_locked(const std::wstring& program, const std::wstring& dir) {
  const std::wstring old_path = files::with_extension(program, L"old");
  auto text = files::read_all(files::join(dir, verified_file));
  if (!text) return false;
  const auto record = read_json_file(*text);
  if (!record) return false;
  std::string version;
  if (record->is_object()) {
    if (const auto it = record->find("version"); it != record->end() && it->is_string()) version = it->get<std::string>();
  }
  // Stops a folder left over after an update from installing the same or an older version again.
  if (!is_valid_version(version) || !is_newer(version)) return false;
  const std::wstring new_path = files::with_extension(program, L"update");

  // The running program's file is still untouched at this step, so a refusal only has to drop the
  // extracted file.
  if (auto st = write_new_program(files::join(dir, package_file), *record, new_path); !st) {
    log::event("update refused: " + st.error().message);
    (void)files::remove(new_path);
    return false;
  }

  (void)files::remove(old_path);
  // Windows lets a running executable be renamed but not overwritten, so it moves aside to free
  // its name.
  if (auto st = files::rename_replace(program, old_path); !st) {
    install_failed("renaming the running program to .old", st.error());
    (void)files::remove(new_path);
    return false;
  }
  // Serves both failures below. If the second rename failed, the program's name is vacant and
  // .update is still there; if the start failed, the name holds the new program and .update is
  // gone. Clearing both names fits either case.
  const auto undo = [&] {
    (void)files::remove(program);
    if (auto st = files::rename_replace(old_path, program); !st)
      install_failed("renaming .old back to the program", st.error());
    (void)files::remove(new_path);
  };
  if (auto st = files::rename_replace(new_path, program); !st) {
    install_failed("renaming .update to the program", st.error());
    undo();
    return false;
  }
  if (auto st = start_after_update(program); !st) {
    install_failed("starting the new program", st.error());
    undo();
    return false;
  }
  // The .old file is not deleted here, as this process still runs from it. program_version is
  // still the old version at this point.
  log::event("updated " + std::string(program_version) + " -> " + version);
  (void)files::remove_tree(dir);
  return true;
}

}  // namespace

bool install_staged() {
  const std::wstring program = files::program_path();
  if (program.empty()) return false;
  return install_staged_at(program, update_dir());
}

// Waits for the lock, which check_thread holds through a whole download. The mutex is not
// recursive, so a thread that already holds it must not call this.
bool install_staged_at(const std::wstring& program, const std::wstring& dir) {
  std::lock_guard<std::mutex> lock(folder_lock());
  return install_locked(program, dir);
}

// Gives no value when a check or another install holds the folder, false when nothing was
// installed and true once the new program has started. Callers must test for a value first, since
// an optional holding false is itself true in a condition.
std::optional<bool> try_install_staged() {
  const std::wstring program = files::program_path();
  if (program.empty()) return false;
  return try_install_staged_at(program, update_dir());
}

std::optional<bool> try_install_staged_at(const std::wstring& program, const std::wstring& dir) {
  std::unique_lock<std::mutex> lock(folder_lock(), std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return install_locked(program, dir);
}

bool exe_dir_writable() { return dir_writable(files::program_path()); }

bool dir_writable(const std::wstring& program) {
  if (program.empty()) return false;
  const std::wstring dir = files::parent(program);
  if (dir.empty()) return false;
  // The process id keeps two running consoles from sharing, and removing, one probe file.
  const std::wstring probe = files::join(dir, L".kx-write-test-" + std::to_wstring(GetCurrentProcessId()));
  const bool created = files::File::create(probe).ok();  // closed at once
  (void)files::remove(probe);
  return created;
}

}  // namespace vv::update
