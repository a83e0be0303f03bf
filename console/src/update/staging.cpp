/*
 * Takes a downloaded package to the staged state and can later confirm that state. Staging runs in
 * a fixed order: verification, a trial unpacking, then the record, so a failure at either earlier
 * step writes no record. The later check compares the recorded JSON and verifies the archive on
 * disk again.
 */
#include "update/update.h"

#include "base/files.h"
#include "base/json_text.h"
#include "base/try.h"
#include "sha256/sha256.h"
#include "settings/settings.h"
#include "update/package_archive.h"

namespace vv::update {

std::mutex& folder_lock() {
  static std::mutex lock;
  return lock;
}

std::wstring update_dir() { return files::join(settings::data_dir(), L"update"); }

std::optional<nlohmann::json> read_json_file(std::string_view bytes) {
  return parse_json_or_none(bytes);
}

std::string compact_json(const nlohmann::json& value) {
  // Object keys are sorted by the JSON type; invalid UTF-8 is replaced, never thrown on.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<files::File> verify_package(const std::wstring& path, const nlohmann::json& package) {
  return sha256::verify_package(path, package,
                                [](files::File& f, const std::string& v) { return check_manifest(f, v); });
}

bool staged_matches(const nlohmann::json& package, const std::wstring& dir, const nlohmann::json& verified) {
  // The comparison comes first, so a record of another package is refused without opening the
  // archive.
  if (verified != package) return false;
  return verify_package(files::join(dir, package_file), package).ok();
}

Status limited_writer_write(LimitedWriter& w, const std::uint8_t* data, std::size_t n) {
  // Tested before the write, so the subtraction below cannot wrap: with 10 bytes remaining, 11 are
  // refused whole.
  if (w.remaining < n) return make_error("Paket je večji od napovedane velikosti.");
  if (auto st = w.file->write_all(data, n); !st) return st;
  w.remaining -= n;
  return {};
}

Status stage_downloaded(const std::wstring& dir, const nlohmann::json& package) {
  VV_TRY_LET(file, verify_package(files::join(dir, package_file), package));
  // Reads through the handle that was just verified instead of opening the path again.
  if (auto st = extract_program(*file, [](const std::uint8_t*, std::size_t) { return Status{}; }); !st) return st;
  return files::write_replace(files::join(dir, verified_file), files::join(dir, verified_tmp_file),
                              compact_json(package));
}

}  // namespace vv::update
