#pragma once
// Signed self-update: the update folder, verifying and staging a downloaded
// package, and installing a staged one.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/file.h"
#include "base/result.h"

namespace vv::update {

// One process-wide lock over the update folder: background check, manual check
// and installation never work on it at the same time.
std::mutex& folder_lock();

// "update" in the data folder (looked up afresh; not created here).
std::wstring update_dir();
inline constexpr const wchar_t* package_file = L"package.zip";
inline constexpr const wchar_t* verified_file = L"verified.json";
inline constexpr const wchar_t* verified_tmp_file = L"verified.tmp";

std::optional<nlohmann::json> read_json_file(std::string_view bytes);

// Signature, size, digest and manifest; the file comes back open at offset 0,
// shared for reading only.
Result<files::File> verify_package(const std::wstring& path, const nlohmann::json& package);

// The folder already holds exactly this package, verified.
bool staged_matches(const nlohmann::json& package, const std::wstring& dir, const nlohmann::json& verified);

// The download sink: refuses a piece that would pass the announced size.
struct LimitedWriter {
  files::File* file = nullptr;
  std::uint64_t remaining = 0;
};
Status limited_writer_write(LimitedWriter& w, const std::uint8_t* data, std::size_t n);

// After the download: verify package.zip, extract its program into nothing,
// then record the package as verified.json (through verified.tmp).
Status stage_downloaded(const std::wstring& dir, const nlohmann::json& package);
std::string compact_json(const nlohmann::json& value);

// Asks the server for a newer console, downloads it into the update folder,
// verifies and stages it. No value: no update available; a value: the staged
// version; an error: the failure text. The caller holds folder_lock().
Result<std::optional<std::string>> check_and_stage(const api::Client& client);

// The body of the background check's thread: one at a time, the others end at
// once. Failures become event lines; a staged version goes to staged_version().
void check_thread(api::Client client);

// The version the last background check left staged; the main window takes it out.
struct StagedVersion {
  std::mutex lock;
  std::optional<std::string> version;
};
StagedVersion& staged_version();
std::optional<std::string> take_staged_version();

// True when the new program was put in place and started with "--after-update";
// the caller ends the process at once.
bool install_staged();
bool exe_dir_writable();

// The same for a given program file and update folder (install_staged() uses the
// running program and the data folder's).
bool install_staged_at(const std::wstring& program, const std::wstring& dir);
// The same without waiting: none when other update work holds folder_lock() now
// (a background check may download for minutes; a window's frame must not wait).
std::optional<bool> try_install_staged();
std::optional<bool> try_install_staged_at(const std::wstring& program, const std::wstring& dir);
bool dir_writable(const std::wstring& program);

}  // namespace vv::update
