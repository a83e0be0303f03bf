#pragma once
// The signed-in user's record as the server sends it.
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::records {

// The record's "permissions" array holds `name` as a text; anything else in
// the record, or a record that is no object, holds no right.
bool has_permission(const nlohmann::json& user, std::string_view name);

}  // namespace vv::records
