/*
 * Works out the values a file transfer needs from its arguments alone, keeping no state between
 * calls. For an upload, resume_offset reads how far the record has come, next_piece cuts the piece
 * that starts there and content_range words it. For a download, transfer_state sorts the record's
 * status and part_file_name builds the temporary name from the cleaned id. split_extension feeds
 * place_path, which numbers the later attempts.
 */
#include "transfer/transfer_rules.h"

#include <algorithm>
#include <limits>

#include "base/json_fields.h"

namespace vv::transfer {

// The lower bound of 1 keeps an empty file from getting a buffer of no bytes.
std::uint64_t piece_size(std::uint64_t file_size) { return std::clamp<std::uint64_t>(file_size, 1, piece_limit); }

std::optional<Piece> next_piece(std::uint64_t offset, std::uint64_t size) {
  // This test comes first because size - offset is unsigned and would wrap for an offset past the
  // end. A file of 10485760 bytes gives pieces of 4194304, 4194304 and 2097152 bytes, then none;
  // an empty file gives none at once.
  if (offset >= size) return std::nullopt;
  return Piece{offset, std::min(size - offset, piece_size(size))};
}

std::string content_range(std::uint64_t offset, std::uint64_t length, std::uint64_t total) {
  // The last position is inclusive, hence the 1 taken off: offset 4194304 with length 4194304 ends
  // at 8388607. A zero length takes nothing off, so offset 0 cannot wrap below zero.
  const std::uint64_t last = offset + length - (length == 0 ? 0 : 1);
  return "bytes " + std::to_string(offset) + "-" + std::to_string(last) + "/" + std::to_string(total);
}

nlohmann::json upload_body(std::string_view device_id, std::string_view remote_path, std::string_view file_name,
                           std::uint64_t size, std::string_view sha256, bool print) {
  return {{"deviceId", device_id}, {"direction", "ToDevice"}, {"remotePath", remote_path},
          {"fileName", file_name}, {"sizeBytes", size},       {"sha256", sha256},
          {"overwrite", false},    {"printOnDevice", print}};
}

nlohmann::json download_body(std::string_view device_id, std::string_view remote_path) {
  return {{"deviceId", device_id},
          {"direction", "FromDevice"},
          {"remotePath", remote_path},
          {"fileName", after_last_backslash(remote_path)},
          {"overwrite", false}};
}

std::uint64_t resume_offset(const nlohmann::json& record) {
  return json_field_unsigned(record, "bytesTransferred").value_or(0);
}

TransferState transfer_state(const nlohmann::json& record) {
  const std::string status = json_field_text(record, "status");
  if (status == "Completed") return TransferState::Completed;
  if (status == "Failed" || status == "Cancelled") return TransferState::Failed;
  // An absent or unknown status counts as Running, so only the three words above end a wait on
  // this state.
  return TransferState::Running;
}

std::string failure_text(const nlohmann::json& record, std::string_view general) {
  const std::string* error = json_field_string(record, "error");
  return error ? *error : std::string(general);
}

bool same_checksum(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (low(a[i]) != low(b[i])) return false;
  return true;
}

std::string safe_id(std::string_view id) {
  std::string out;
  // Dots and backslashes fall out here: an id of ..\a1 becomes a1.
  for (char c : id)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') out.push_back(c);
  // Long enough for any real id, short enough for the path.
  if (out.size() > 64) out.resize(64);
  return out.empty() ? std::string("prenos") : out;
}

std::string part_file_name(std::string_view local_name, std::string_view id) {
  const std::size_t dot = local_name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? local_name : local_name.substr(0, dot);
  return std::string(stem) + "." + safe_id(id) + ".part";
}

std::string after_last_backslash(std::string_view path) {
  const std::size_t sep = path.rfind('\\');
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

StemAndExtension split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // The name .. needs its own test, since its last dot stands at position 1, not 0. archive.tar.gz
  // splits into archive.tar and .gz.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {std::string(name), {}};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string place_path(std::string_view base, const StemAndExtension& name, unsigned attempt) {
  while (!base.empty() && base.back() == '\\') base.remove_suffix(1);
  std::string out(base);
  out += '\\';
  out += name.stem;
  if (attempt > 1) out += " (" + std::to_string(attempt) + ")";
  out += name.extension;
  return out;
}

std::optional<std::string> find_place_path(const nlohmann::json& places, std::string_view name) {
  if (!places.is_array()) return std::nullopt;
  for (const auto& place : places) {
    if (!place.is_object()) continue;
    auto n = place.find("name");
    if (n == place.end() || !n->is_string() || n->get_ref<const std::string&>() != name) continue;
    auto p = place.find("path");
    if (p == place.end() || !p->is_string()) return std::nullopt;
    return p->get<std::string>();
  }
  return std::nullopt;
}

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  // The maximum minus b cannot wrap, while a + b could already have wrapped before it was
  // compared.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t percent(std::uint64_t done, std::uint64_t size) {
  if (size == 0) return 100;
  // done * 100 would overflow only above 184 PB; the division first keeps it exact enough there.
  if (done > std::numeric_limits<std::uint64_t>::max() / 100) return done / (size / 100 ? size / 100 : 1);
  // The division rounds down: 3 of 8 gives 37, and 100 appears only once done reaches size.
  return done * 100 / size;
}

}  // namespace vv::transfer
