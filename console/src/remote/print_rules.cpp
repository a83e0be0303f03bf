/*
 * Small checks and texts for printing that keep no state and depend only on their arguments. The
 * JSON readers test each field's type before using it, so a missing or mistyped field leads to a
 * default text instead of an exception.
 */
#include "remote/print_rules.h"

#include "base/utf.h"

namespace vv::remote {

// Only the length and the characters count; where the dashes stand is not checked.
bool valid_print_job_id(std::string_view id) {
  if (id.size() != 36) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-')) return false;
  return true;
}

std::string print_job_title(const nlohmann::json& job) {
  if (auto it = job.find("fileName"); it != job.end() && it->is_string()) return it->get<std::string>();
  return "dokument";
}

// True for cycles 1 to 40, then for every fourth one: 44, 48, 52. Cycle 0 gives false.
bool print_list_cycle(std::uint64_t cycle) { return (cycle >= 1 && cycle <= 40) || (cycle > 40 && cycle % 4 == 0); }

// The name needs something before the ending: "a.PDF" passes, ".pdf" alone does not.
bool pdf_file_name(std::string_view name) { return name.size() > 4 && ascii_lower(name.substr(name.size() - 4)) == ".pdf"; }

bool looks_like_pdf(std::string_view content) { return content.starts_with("%PDF-"); }

std::string printer_status_text(const nlohmann::json& status) {
  const nlohmann::json* data = status.is_object() ? &status : nullptr;
  if (data) {
    auto installed = data->find("installed");
    if (installed != data->end() && installed->is_boolean() && installed->get<bool>()) {
      std::string driver = "?";
      if (auto d = data->find("driverName"); d != data->end() && d->is_string()) driver = d->get<std::string>();
      std::int64_t pending = 0;
      if (auto p = data->find("pendingJobs"); p != data->end()) {
        // Tested first because the library's is_number_integer is also true for unsigned values. A
        // count above INT64_MAX is shown as 0 rather than wrapping to a negative number.
        if (p->is_number_unsigned()) {
          const auto v = p->get<std::uint64_t>();
          pending = v <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(v) : 0;
        } else if (p->is_number_integer()) {
          pending = p->get<std::int64_t>();
        }
      }
      return "»Velostran Printer« deluje (gonilnik " + driver + ", čaka izpisov: " + std::to_string(pending) + ").";
    }
    if (auto e = data->find("setupError"); e != data->end() && e->is_string())
      return "»Velostran Printer« ne deluje: " + e->get<std::string>();
  }
  return "»Velostran Printer« ne deluje: neznan vzrok";
}

}  // namespace vv::remote
