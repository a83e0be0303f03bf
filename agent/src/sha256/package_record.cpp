// The package record of an update reply read by key; pure, so the fuzz
// targets reach it without the signature check's system calls.
#include "sha256/sha256.h"

#include "base/json_fields.h"

namespace vv::sha256 {

std::optional<std::uint64_t> record_size(const nlohmann::json& record) { return json_field_unsigned(record, "sizeBytes"); }

}  // namespace vv::sha256
