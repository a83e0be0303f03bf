/*
 * Answers with plain tests on strings, a counter and JSON what the printing part of a session
 * accepts, when it asks and what it shows. The functions share no state and do not call each
 * other, so their order does not matter. A JSON member that is missing falls back to a fixed word
 * or zero instead of failing.
 */
#include "session/print_rules.h"

#include "base/json_fields.h"
#include "base/utf.h"

namespace vv::session {

bool valid_print_job_id(std::string_view id) {
  if (id.size() != 36) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return false;
  return true;
}

std::string print_job_title(const nlohmann::json& job) {
  const std::string* name = json_field_string(job, "fileName");
  return name ? *name : "dokument";
}

// Cycle 41 to 43 do not ask, 44 and 48 do. Both ranges start above zero, so cycle 0 does not ask
// although 0 % 4 is 0.
bool print_list_cycle(std::uint64_t cycle) { return (cycle >= 1 && cycle <= 40) || (cycle > 40 && cycle % 4 == 0); }

// The length test must come first: for a shorter name size() - 4 would wrap around and substr
// would throw. ".pdf" alone has 4 characters and is refused.
bool pdf_file_name(std::string_view name) { return name.size() > 4 && ascii_lower(name.substr(name.size() - 4)) == ".pdf"; }

std::string printer_status_text(const nlohmann::json& result) {
  const nlohmann::json* data = json_field(result, "data");
  const nlohmann::json& status = data && data->is_object() ? *data : result;
  if (json_field_flag(status, "installed")) {
    const std::string* driver = json_field_string(status, "driverName");
    const std::int64_t pending = json_field_whole(status, "pendingJobs").value_or(0);
    return "»Velostran Printer« deluje (gonilnik " + (driver ? *driver : std::string("?")) +
           ", čaka izpisov: " + std::to_string(pending) + ").";
  }
  if (const std::string* error = json_field_string(status, "setupError"))
    return "»Velostran Printer« ne deluje: " + *error;
  return "»Velostran Printer« ne deluje: neznan vzrok";
}

}  // namespace vv::session
