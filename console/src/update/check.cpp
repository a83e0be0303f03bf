// The update check: ask the server, download the offered package into the
// update folder within its announced size, verify it and record it as staged.
#include <utility>

#include "base/files.h"
#include "base/try.h"
#include "log/log.h"
#include "sha256/sha256.h"
#include "update/offer.h"
#include "update/update.h"
#include "update/version.h"

namespace vv::update {
namespace {

// A missing record file, unreadable JSON and a mismatch all read as not staged, which leads to a
// fresh download.
bool already_staged(const std::wstring& dir, const nlohmann::json& package) {
  auto text = files::read_all(files::join(dir, verified_file));
  if (!text) return false;
  const auto verified = read_json_file(*text);
  return verified && staged_matches(package, dir, *verified);
}

// The folder is emptied first so that an earlier record does not end up beside the new package.
// The sink hands each piece to the limited writer, which is given the announced size as its limit.
Status download_package(const api::Client& client, const std::wstring& dir, const std::string& id,
                        std::uint64_t size) {
  (void)files::remove_tree(dir);
  if (!files::create_dirs(dir)) return files::last_error("Mape za posodobitev ni mogoče ustvariti");
  VV_TRY_LET(file, files::File::create(files::join(dir, package_file)));
  LimitedWriter writer{&*file, size};
  const auto sink = [&writer](std::string_view piece) {
    return limited_writer_write(writer, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
  };
  if (auto st = api::download(client, "/prenos/paket/" + id + ".zip", sink, nullptr); !st) return st;
  return file->flush();
}

}  // namespace

// An empty value means no update; a version means it is staged, just now or by an earlier check.
// No lock is taken here although the folder may be emptied and refilled, so the caller must hold
// folder_lock(), as check_thread does.
Result<std::optional<std::string>> check_and_stage(const api::Client& client) {
  const std::string path = "/api/updates/latest?product=Admin&channel=Stable&currentVersion=" +
                           std::string(program_version);
  VV_TRY_LET(reply, api::request(client, "GET", path));
  VV_TRY_LET(offered, read_check_reply(reply.value()));
  if (!offered.value()) return std::optional<std::string>();
  const PackageToFetch& p = *offered.value();
  const std::wstring dir = update_dir();
  if (already_staged(dir, p.record)) return std::optional<std::string>(p.version);
  VV_TRY(download_package(client, dir, p.id, p.size));
  VV_TRY(stage_downloaded(dir, p.record));
  log::event("update " + p.version + " staged");
  return std::optional<std::string>(p.version);
}

StagedVersion& staged_version() {
  // Lives for the process: a check still running at exit writes into it.
  static auto* slot = new StagedVersion();
  return *slot;
}

std::optional<std::string> take_staged_version() {
  StagedVersion& slot = staged_version();
  std::lock_guard<std::mutex> lock(slot.lock);
  // The exchange empties the slot under its lock, so a staged version is handed out once.
  return std::exchange(slot.version, std::nullopt);
}

void check_thread(api::Client client) {
  // When an install or another check holds the folder, this check gives up at once instead of
  // waiting.
  std::unique_lock<std::mutex> lock(folder_lock(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  auto outcome = check_and_stage(client);
  if (!outcome) {
    log::event("update check: " + outcome.error().message);
  } else if (outcome.value()) {
    StagedVersion& slot = staged_version();
    std::lock_guard<std::mutex> slot_lock(slot.lock);
    slot.version = *outcome.value();
  }
  // The folder is freed before the client is released, so an install need not wait for that.
  lock.unlock();
  client.reset();
}

}  // namespace vv::update
