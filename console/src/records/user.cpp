/*
 * Answers whether a user's JSON record grants a named right, by exact, case-sensitive match;
 * is_string comes first because get_ref throws on another type.
 */
#include "records/user.h"

#include <algorithm>
#include <string>

namespace vv::records {

bool has_permission(const nlohmann::json& user, std::string_view name) {
  if (!user.is_object()) return false;
  const auto it = user.find("permissions");
  if (it == user.end() || !it->is_array()) return false;
  return std::any_of(it->begin(), it->end(), [&](const nlohmann::json& p) {
    return p.is_string() && p.get_ref<const std::string&>() == name;
  });
}

}  // namespace vv::records
