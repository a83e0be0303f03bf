// The package record of an update reply read by key; pure, so the fuzz
// targets reach it without the signature check's system calls.
#include "sha256/sha256.h"

namespace vv::sha256 {

std::string record_text(const nlohmann::json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::uint64_t> record_size(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find("sizeBytes");
  if (it == record.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace vv::sha256
