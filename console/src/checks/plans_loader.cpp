/*
 * Reads the check plans from disk away from the window's thread. start_load_plans puts the pending
 * answer of a new worker into the caller's slot; the worker reads the file into memory up to a
 * limit, lets read_plans_text turn the bytes into plans, and sends either those or one error text
 * through its Answer.
 */
#include "checks/plans_loader.h"

#include "base/file.h"
#include "base/files.h"
#include "base/utf.h"
#include "settings/settings.h"

namespace vv::checks {

PlansLoad load_plans_file(const std::wstring& path) {
  Result<files::File> file = files::File::open_read(path);
  if (!file) {
    const std::uint32_t code = file.error().sys_code;
    // A missing file or folder is an empty list, not an error.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::vector<CheckPlan>{};
    return make_error("Datoteke načrtov ni mogoče prebrati: " + files::system_message(code));
  }
  // One byte past the limit is enough to know the file is too long.
  std::string bytes(max_plans_file_bytes + 1, '\0');
  std::size_t have = 0;
  // One read may bring fewer bytes than asked for, so reading goes on until it brings none or the
  // buffer is full.
  while (have < bytes.size()) {
    Result<std::size_t> got = file->read(bytes.data() + have, bytes.size() - have);
    if (!got) return make_error(files::system_message(got.error().sys_code));
    if (*got == 0) break;
    have += *got;
  }
  bytes.resize(have);
  return read_plans_text(bytes);
}

void load_plans_thread(Answer<PlansLoad> answer) {
  answer.send(load_plans_file(files::join(settings::data_dir(), widen(plans_file_name))));
}

Status start_load_plans(Pending<PlansLoad>& slot, HWND window) {
  Result<Pending<PlansLoad>> started =
      start_worker<PlansLoad>("", window, [](Answer<PlansLoad> answer) { load_plans_thread(std::move(answer)); });
  if (!started) return make_error(request_start_failed_text);
  // The slot is touched only once the worker runs; a failed start leaves it as it was.
  slot = std::move(started).value();
  return {};
}

}  // namespace vv::checks
