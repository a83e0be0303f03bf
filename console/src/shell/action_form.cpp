/*
 * Reads a filled-in form in two ways: as the JSON body to send, and as readable lines showing what
 * differs from the row being edited. Both skip fields without a key and treat a yes/no answer as
 * true only when it is "1". For the comparison, row values are first brought into the form's own
 * text terms.
 */
#include "shell/action_form.h"

namespace vv::shell {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_yes_no(const kit::DialogField& f) { return kit::effective_kind(f.kind) == kit::FieldKind::YesNo; }

// The row's value in the form's own terms: texts as they stand, booleans as "1"/"0".
std::string row_answer(const nlohmann::json& row, const kit::DialogField& f) {
  if (!row.is_object() || f.key.empty()) return {};
  const auto it = row.find(f.key);
  if (it == row.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_boolean()) return it->get<bool>() ? "1" : "0";
  if (it->is_number()) return it->dump();
  return {};
}

std::string shown(const kit::DialogField& f, std::string_view answer) {
  if (is_yes_no(f)) return answer == "1" ? "da" : "ne";
  const std::string_view t = trim(answer);
  return t.empty() ? "\u2013" : std::string(t);
}

}  // namespace

// Devices need the exact template, customers only the prefix: "/api/customers/{id}" matches,
// "/api/customers" without the final slash does not.
bool lists_changes(std::string_view method, std::string_view path_template) {
  return method == "PUT" && (path_template == "/api/devices/{dev}" || path_template.starts_with("/api/customers/"));
}

nlohmann::json form_body(const kit::Dialog& form) {
  nlohmann::json body = nlohmann::json::object();
  for (const kit::DialogField& f : form.fields) {
    if (f.key.empty()) continue;
    // The comparison is made first, so the key receives a boolean and not the text.
    if (is_yes_no(f)) body[f.key] = f.value == "1";
    else body[f.key] = f.value;
  }
  return body;
}

std::vector<std::string> summarize_edit_changes(const kit::Dialog& form, const nlohmann::json& row) {
  std::vector<std::string> lines;
  for (const kit::DialogField& f : form.fields) {
    if (f.key.empty() || kit::effective_kind(f.kind) == kit::FieldKind::Copy) continue;
    const std::string old_value = row_answer(row, f);
    // Yes/no fields compare as booleans, so a missing row value equals "0". Texts compare trimmed:
    // "Ana " against "Ana" gives no line.
    const bool differs = is_yes_no(f) ? (old_value == "1") != (f.value == "1") : trim(old_value) != trim(f.value);
    if (differs) lines.push_back("\u2022 " + f.label + ": " + shown(f, old_value) + " \u2192 " + shown(f, f.value));
  }
  return lines;
}

}  // namespace vv::shell
