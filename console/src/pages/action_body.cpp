/*
 * Turns an action's field descriptors, the dialog's answers and the selected row into the JSON
 * request body, and words the input errors and change lists for the same form. build_action_body
 * converts each field by its kind, stores it under its dotted key and then applies the rules tied
 * to certain paths. form_input_error belongs before it, since the conversion turns an unreadable
 * whole number into 0. summarize_edit_changes reads old values from the row by the same dotted
 * keys. Nothing is kept between calls.
 */
#include "pages/action_body.h"

#include <limits>

#include "base/json_fields.h"
#include "pages/device_edit.h"
#include "present/value_text.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

// Compares against fixed ASCII characters, so no byte of a multi-byte UTF-8 character is taken for
// white space.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Splits at every ","; `trimmed` trims each kept piece. Pieces empty before
// trimming are dropped.
json comma_array(std::string_view text, bool trimmed) {
  json out = json::array();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
    const std::string_view piece = text.substr(start, end - start);
    // The emptiness test comes before the trim: "a,, ,b" with `trimmed` gives "a", "" and "b".
    if (!piece.empty()) out.push_back(std::string(trimmed ? trim(piece) : piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

// ASCII white space and the Unicode spaces a form may hold: no-break,
// ideographic, Ogham and the U+2000 block.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  std::size_t i = 0;
  // Skips empty words, so runs of spaces and spaces at either end add nothing. The clear is needed
  // because a moved-from string has no specified content.
  const auto flush = [&] {
    if (!word.empty()) out.push_back(std::move(word));
    word.clear();
  };
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Byte length of the space at `i`, or 0 for none. Each multi-byte case checks the remaining
    // length before it looks ahead.
    std::size_t space_len = 0;
    if (is_space(static_cast<char>(c))) space_len = 1;
    else if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) == 0xA0 ||
                                                  static_cast<unsigned char>(text[i + 1]) == 0x85))
      space_len = 2;
    else if (c == 0xE2 && i + 2 < text.size()) {
      const unsigned char b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
      // E2 80 80 to 8A are U+2000 to U+200A, A8 and A9 the line and paragraph separators, AF is
      // U+202F, and E2 81 9F is U+205F.
      if ((b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) || (b1 == 0x81 && b2 == 0x9F))
        space_len = 3;
    } else if (c == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               static_cast<unsigned char>(text[i + 2]) == 0x80)
      space_len = 3;
    else if (c == 0xE1 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9A &&
             static_cast<unsigned char>(text[i + 2]) == 0x80)
      space_len = 3;
    if (space_len) {
      flush();
      i += space_len;
    } else {
      word.push_back(text[i++]);
    }
  }
  flush();
  return out;
}

namespace {

// Null means no form or no such field, which differs from an empty answer. The pointer is into the
// form, and the first field with the key wins.
const std::string* answer_of(const std::vector<kit::DialogField>* form, std::string_view key) {
  if (!form) return nullptr;
  for (const kit::DialogField& f : *form)
    if (f.key == key) return &f.value;
  return nullptr;
}

// A missing row or key becomes JSON null, so the body still carries the field.
json row_copy(const json* row, std::string_view key) {
  if (!row) return nullptr;
  const json* v = value_at_dotted_key(*row, key);
  return v ? *v : json(nullptr);
}

std::string_view string_member(const json& body, const char* key) {
  const std::string* v = json_field_string(body, key);
  return v ? std::string_view(*v) : std::string_view();
}

// The opposite of the first boolean found, isEnabled before isActive; without either the result is
// true. A row with isEnabled false and isActive true gives true.
json toggle_value(const json* row) {
  if (!row || !row->is_object()) return true;
  for (const char* key : {"isEnabled", "isActive"}) {
    const auto it = row->find(key);
    if (it != row->end() && it->is_boolean()) return !it->get<bool>();
  }
  return true;
}

// A missing answer counts as empty text: 0 for "int", false for "bool", null for a single
// reference, an empty array for the lists. A kind that matches no case is sent as plain text.
json field_value(const FieldDescriptor& f, const std::string* answer, const json* row) {
  const std::string_view kind = f.kind;
  const std::string_view text = answer ? std::string_view(*answer) : std::string_view();
  if (kind == "int") return parse_whole_number(trim(text)).value_or(0);
  if (kind == "bool") return text == "1";
  if (kind == "customer" || kind == "group" || kind == "device")
    return text.empty() ? json(nullptr) : json(std::string(text));
  if (kind == "devices") return comma_array(text, false);
  if (kind.starts_with("many:")) return comma_array(text, true);
  if (kind == "const") {
    // "true" and "false" become JSON booleans, not strings, and an empty default becomes null.
    const std::string_view d = f.default_value;
    if (d.empty()) return nullptr;
    if (d == "true") return true;
    if (d == "false") return false;
    if (d == "toggle") return toggle_value(row);
    return std::string(d);
  }
  if (kind == "row") return row_copy(row, f.key);
  if (kind.starts_with("row:")) return row_copy(row, kind.substr(4));
  if (kind.starts_with("rowint:")) return row_copy(row, kind.substr(7));
  if (kind.starts_with("rowarr:")) {
    // Wraps one row value in an array: "rowarr:id" on a row with id 7 gives [7]. Without a row the
    // array is empty, but a row lacking the key gives [null].
    if (!row) return json::array();
    return json::array({row_copy(row, kind.substr(7))});
  }
  return std::string(text);
}

// Runs after all fields are in the body, because it reads and replaces what they stored.
void adjust_body(const ActionDescriptor& action, json& body, const json* row) {
  if (body.contains("companyNew")) {
    const std::string_view name = trim(string_member(body, "companyNew"));
    // A blank companyNew leaves company as it was. The name is copied before the erase, since it
    // is only a view of the member's text.
    if (!name.empty()) body["company"] = std::string(name);
    body.erase("companyNew");
  }
  if (action.path == "/api/apikeys") {
    std::optional<std::int64_t> days;
    if (const json* v = json_field(body, "expiresInDays"))
      days = v->is_string() ? parse_whole_number(trim(v->get_ref<const std::string&>())) : json_whole(*v);
    // "30" is sent as the number 30; "0", "-5" and "abc" are sent as null.
    body["expiresInDays"] = days && *days > 0 ? json(*days) : json(nullptr);
  }
  if (action.path.starts_with("/api/alert-rules")) {
    const auto it = body.find("name");
    // A blank rule name is replaced by the caption of the body's kind; a missing name is not
    // added.
    if (it != body.end() && it->is_string() && trim(it->get_ref<const std::string&>()).empty())
      *it = std::string(alert_kind_caption(string_member(body, "kind")).caption);
  }
  if (action.method == "PUT" && action.path == "/api/devices/{dev}")
    body = device_edit_body(std::move(body), row ? *row : json());
}

// The text a field shows in the change list.
std::string shown_text(const kit::DialogField& f, const std::string& text) {
  const kit::FieldKind kind = kit::effective_kind(f.kind);
  // Form and row may spell a yes differently; "1" and "true" both become "da", so they do not
  // count as a change.
  if (kind == kit::FieldKind::YesNo) return text == "1" || text == "da" || text == "true" ? "da" : "ne";
  if (kind == kit::FieldKind::Choice) return form_answer_value(f.options, text);
  return text;
}

}  // namespace

// Key "a.b" with value 1 gives {"a":{"b":1}}, and a later "a.c" joins the same inner object.
// `object` must be an object or null, as the json index operator throws on other types.
void insert_at_dotted_key(json& object, std::string_view key, json value) {
  json* at = &object;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = key.find('.', start);
    const std::string segment(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) {
      (*at)[segment] = std::move(value);
      return;
    }
    json& next = (*at)[segment];
    // A plain value in the middle of the path is overwritten by an object.
    if (!next.is_object()) next = json::object();
    at = &next;
    start = dot + 1;
  }
}

// Looks up without creating anything. Null means the path is absent, while a stored JSON null
// gives a valid pointer to it. The pointer is into `object`.
const json* value_at_dotted_key(const json& object, std::string_view key) {
  const json* at = &object;
  std::size_t start = 0;
  while (true) {
    if (!at->is_object()) return nullptr;
    const std::size_t dot = key.find('.', start);
    const std::string segment(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    const auto it = at->find(segment);
    if (it == at->end()) return nullptr;
    if (dot == std::string_view::npos) return &*it;
    at = &*it;
    start = dot + 1;
  }
}

// Takes an optional sign and then digits only, so callers trim first. Empty text, a lone sign and
// a value outside the int64 range give nullopt.
std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one.
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing overflows. With the positive limit 9223372036854775807,
    // 922337203685477580 may be followed by 7 but not by 8.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The lowest value is returned directly because its magnitude does not fit in an int64.
  if (negative) return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

// An unknown kind gives an empty caption and no unit.
AlertKindCaption alert_kind_caption(std::string_view kind) {
  if (kind == "DiskFull") return {"Poln disk", "%"};
  if (kind == "SsdWear") return {"Obraba SSD", "%"};
  if (kind == "DiskFailure") return {"Okvara diska (SMART)", std::nullopt};
  if (kind == "AntivirusOff") return {"Protivirusna zaščita izklopljena", std::nullopt};
  if (kind == "BatteryWeak") return {"Slaba baterija", "%"};
  if (kind == "Offline") return {"Brez povezave", "h"};
  if (kind == "WarrantyExpiring") return {"Garancija poteka", "dni"};
  return {"", std::nullopt};
}

std::optional<json> build_action_body(const ActionDescriptor& action, const std::vector<kit::DialogField>* form,
                                      const json* row) {
  // An action without fields has no body at all, not an empty object.
  if (action.fields.empty()) return std::nullopt;
  json body = json::object();
  for (const FieldDescriptor& f : action.fields)
    insert_at_dotted_key(body, f.key, field_value(f, answer_of(form, f.key), row));
  adjust_body(action, body, row);
  return body;
}

std::optional<std::string> form_input_error(const ActionDescriptor& action, const std::vector<kit::DialogField>& form) {
  for (const FieldDescriptor& f : action.fields) {
    if (f.kind != "int") continue;
    const std::string* answer = answer_of(&form, f.key);
    if (!answer) continue;
    const std::string_view text = trim(*answer);
    // Blank text passes here and is sent as 0. Digits beyond the int64 range are reported like
    // letters.
    if (!text.empty() && !parse_whole_number(text))
      return "»" + std::string(f.label.empty() ? f.key : f.label) + "« mora biti celo število.";
  }
  return std::nullopt;
}

// The device path must match whole, placeholder included; the other three match by prefix.
bool lists_changes(const ActionDescriptor& action) {
  // Users and roles too: an edit of a technician's rights is shown before it is saved.
  return action.method == "PUT" && (action.path == "/api/devices/{dev}" || action.path.starts_with("/api/customers/") ||
                                    action.path.starts_with("/api/users/") || action.path.starts_with("/api/roles/"));
}

// Joins a list with bare commas, the form comma_array splits again: ["a","b"] gives "a,b".
std::string field_text_of(const json& value, kit::FieldKind kind) {
  if (kind == kit::FieldKind::MultiChoice && value.is_array()) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      out += present::value_text(value[i]);
    }
    return out;
  }
  return present::value_text(value);
}

std::vector<std::string> summarize_edit_changes(const std::vector<kit::DialogField>& form, const json* row) {
  std::vector<std::string> lines;
  for (const kit::DialogField& f : form) {
    const kit::FieldKind kind = kit::effective_kind(f.kind);
    // Keeps password text out of the visible list.
    if (kind == kit::FieldKind::Password || kind == kit::FieldKind::Copy) continue;
    std::string old_text;
    if (row) {
      const json* v = value_at_dotted_key(*row, f.key);
      // A missing row, missing key or null all count as empty old text.
      if (v && !v->is_null()) old_text = field_text_of(*v, kind);
    }
    const std::string old_shown = shown_text(f, old_text), new_shown = shown_text(f, f.value);
    // Compares the shown texts, so an edit that only adds outer white space gives no line.
    if (trim(old_shown) == trim(new_shown)) continue;
    // A blank side shows as a dash: clearing "A" under the label "Ime" gives "• Ime: A → –".
    const auto side = [](const std::string& s) { return trim(s).empty() ? std::string("\u2013") : s; };
    lines.push_back("\u2022 " + f.label + ": " + side(old_shown) + " \u2192 " + side(new_shown));
  }
  return lines;
}

}  // namespace vv::pages
