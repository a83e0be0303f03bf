// The update check: ask the server, download the offered package into the
// update folder within its announced size, verify it and record it as staged.
#include <utility>

#include "base/files.h"
#include "log/log.h"
#include "sha256/sha256.h"
#include "update/update.h"
#include "update/version.h"

namespace vv::update {
namespace {

constexpr const char* k_not_valid = "package data not valid";

// 36 characters, each a hexadecimal digit or a hyphen; it becomes part of a URL path.
bool id_valid(std::string_view id) {
  if (id.size() != 36) return false;
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-') return false;
  }
  return true;
}

bool already_staged(const std::wstring& dir, const nlohmann::json& package) {
  auto text = files::read_all(files::join(dir, verified_file));
  if (!text) return false;
  const auto verified = read_json_file(*text);
  return verified && staged_matches(package, dir, *verified);
}

Status download_package(const api::Client& client, const std::wstring& dir, const std::string& id,
                        std::uint64_t size) {
  (void)files::remove_tree(dir);
  if (!files::create_dirs(dir)) return files::last_error("Mape za posodobitev ni mogoče ustvariti");
  auto file = files::File::create(files::join(dir, package_file));
  if (!file) return std::move(file).error();
  LimitedWriter writer{&*file, size};
  const auto sink = [&writer](std::string_view piece) {
    return limited_writer_write(writer, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
  };
  if (auto st = api::download(client, "/prenos/paket/" + id + ".zip", sink, nullptr); !st) return st;
  return file->flush();
}

}  // namespace

Result<std::optional<std::string>> check_and_stage(const api::Client& client) {
  const std::string path = "/api/updates/latest?product=Admin&channel=Stable&currentVersion=" +
                           std::string(program_version);
  auto reply = api::request(client, "GET", path);
  if (!reply) return std::move(reply).error();
  const nlohmann::json& r = reply.value();
  if (!r.is_object()) return std::optional<std::string>();
  const auto available = r.find("updateAvailable");
  if (available == r.end() || !available->is_boolean() || !available->get<bool>()) return std::optional<std::string>();

  const auto found = r.find("package");
  const nlohmann::json package = found != r.end() ? *found : nlohmann::json::object();
  const std::string id = sha256::record_text(package, "id");
  const std::string version = sha256::record_text(package, "version");
  const std::uint64_t size = sha256::record_size(package).value_or(0);
  if (!is_valid_version(version) || !is_newer(version) || !id_valid(id) || size < 1 ||
      size > sha256::max_package_size)
    return make_error(k_not_valid);

  const std::wstring dir = update_dir();
  if (already_staged(dir, package)) return std::optional<std::string>(version);
  if (auto st = download_package(client, dir, id, size); !st) return std::move(st).error();
  if (auto st = stage_downloaded(dir, package); !st) return std::move(st).error();
  log::event("update " + version + " staged");
  return std::optional<std::string>(version);
}

StagedVersion& staged_version() {
  static StagedVersion slot;
  return slot;
}

std::optional<std::string> take_staged_version() {
  StagedVersion& slot = staged_version();
  std::lock_guard<std::mutex> lock(slot.lock);
  return std::exchange(slot.version, std::nullopt);
}

void check_thread(api::Client client) {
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
  lock.unlock();
  client.reset();
}

}  // namespace vv::update
