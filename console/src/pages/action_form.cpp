/*
 * Turns an action's field descriptors into a dialog and writes the answers of a settings form back
 * into a JSON record. open_action_form asks widget_for for each labelled field's control and
 * options, takes the first text from the row or the default, then chooses between a plain form and
 * one split into steps. Devices and groups arrive in one mixed list and are told apart by
 * "_group". merge_form_error belongs before merge_form_into_record, because the merge silently
 * keeps a stored number whose answer does not parse. Nothing is remembered between calls.
 */
#include "pages/action_form.h"

#include <algorithm>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "pages/action_body.h"
#include "pages/permission_checklist.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

// The result points into the caller's text, so that text must outlive it. Just the six ASCII
// blanks are cut; a non-breaking space stays.
std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Any "_group" value but null marks a group, even false. An entry that is no object counts as not
// a group, so the device walk returns it.
bool is_group(const json& entry) {
  if (!entry.is_object()) return false;
  const auto it = entry.find("_group");
  return it != entry.end() && !it->is_null();
}

// Moves the position past skipped entries too, so repeated calls visit each entry once and end
// with none. Devices and groups therefore need a position each: sharing one would lose the entries
// the other walk skipped.
std::optional<json> next_entry(std::span<const json> entries, std::size_t& position, bool groups) {
  while (position < entries.size()) {
    const json& e = entries[position++];
    if (is_group(e) == groups) return e;
  }
  return std::nullopt;
}

// Bytes outside A to Z stay as they are, so UTF-8 text remains valid but "Č" and "č" still differ.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct Widget {
  kit::FieldKind kind = kit::FieldKind::Text;
  kit::ChoiceOptions options;
};

// A kind not handled here becomes a plain text field. The action itself matters only for the
// caption of the empty group choice.
Widget widget_for(const ActionDescriptor& action, std::string_view kind, std::span<const json> customers,
                  std::span<const json> entries) {
  using K = kit::FieldKind;
  if (kind == "text") return {K::Text, {}};
  if (kind == "multi") return {K::MultiLine, {}};
  if (kind == "password") return {K::Password, {}};
  if (kind == "int") return {K::Number, {}};
  if (kind == "bool") return {K::YesNo, {}};
  if (kind.starts_with("pick:")) {
    Widget w{K::Choice, {}};
    // Skips the five characters of "pick:"; next_pick_option then moves pos through the rest until
    // it has no more options.
    const std::string_view options = kind.substr(5);
    std::size_t pos = 0;
    while (const auto o = next_pick_option(options, pos)) w.options.emplace_back(std::string(o->value), std::string(o->label));
    return w;
  }
  if (kind == "customer") {
    // The empty value stands first so that the user can choose no customer; the real ones follow
    // in the order received.
    Widget w{K::Choice, {{"", "(brez stranke)"}}};
    const kit::ChoiceOptions more = parse_pick_options(customers, "name");
    w.options.insert(w.options.end(), more.begin(), more.end());
    return w;
  }
  if (kind == "company") {
    Widget w{K::Choice, {{"", "(brez podjetja)"}}};
    const kit::ChoiceOptions more = company_options(customers);
    w.options.insert(w.options.end(), more.begin(), more.end());
    return w;
  }
  if (kind == "group") {
    // The same empty value reads differently by action: no group when a device is edited, all
    // groups elsewhere.
    Widget w{K::Choice, {{"", action.path == "/api/devices/{dev}" ? "(brez skupine)" : "(vse skupine)"}}};
    std::vector<json> groups;
    std::size_t pos = 0;
    while (auto g = next_group_entry(entries, pos)) groups.push_back(std::move(*g));
    const kit::ChoiceOptions more = parse_pick_options(groups, "name");
    w.options.insert(w.options.end(), more.begin(), more.end());
    return w;
  }
  if (kind == "device" || kind == "devices") {
    std::vector<json> devices;
    std::size_t pos = 0;
    while (auto d = next_device_entry(entries, pos)) devices.push_back(std::move(*d));
    // Unlike customers and groups, devices get no empty first choice.
    return {kind == "device" ? K::Choice : K::MultiChoice, parse_pick_options(devices, "displayName")};
  }
  if (kind == "many:permissions") {
    Widget w{K::MultiChoice, {}};
    for (const std::string_view name : permission_names) w.options.emplace_back(std::string(name), std::string(name));
    return w;
  }
  return {K::Text, {}};
}

std::string form_title(const ActionDescriptor& action, const json* row) {
  if (action.method == "PUT") {
    if (action.path == "/api/devices/{dev}") {
      const std::string name = row ? json_field_text(*row, "displayName") : std::string();
      return (std::string_view(action.label).starts_with("Napredno") ? "Napredno: " : "Uredi ") + name;
    }
    std::optional<std::string> name;
    if (row && row->is_object()) {
      // The first of the two keys that holds text wins: {"name": null, "displayName": "PC1"} gives
      // "Uredi PC1". With neither, the action's label is the title.
      for (const char* key : {"name", "displayName"}) {
        const auto it = row->find(key);
        if (it != row->end() && it->is_string()) {
          name = it->get<std::string>();
          break;
        }
      }
    }
    if (!name) return std::string(action.label);
    return (action.path.starts_with("/api/alert-rules") ? "Uredi pravilo " : "Uredi ") + *name;
  }
  return std::string(action.label);
}

}  // namespace

PickListNeeds pick_list_needs(const ActionDescriptor& action) {
  PickListNeeds n;
  for (const FieldDescriptor& f : action.fields) {
    // Company choices are derived from the customers' records, so both kinds need the same list.
    n.customers |= f.kind == "customer" || f.kind == "company";
    n.devices |= f.kind == "device" || f.kind == "devices";
    n.groups |= f.kind == "group";
  }
  return n;
}

bool has_visible_field(const ActionDescriptor& action) {
  return std::any_of(action.fields.begin(), action.fields.end(), [](const FieldDescriptor& f) { return !f.label.empty(); });
}

std::optional<json> next_device_entry(std::span<const json> entries, std::size_t& position) {
  return next_entry(entries, position, false);
}
std::optional<json> next_group_entry(std::span<const json> entries, std::size_t& position) {
  return next_entry(entries, position, true);
}

kit::ChoiceOptions parse_pick_options(std::span<const json> objects, std::string_view label_key) {
  kit::ChoiceOptions out;
  out.reserve(objects.size());
  for (const json& o : objects) out.emplace_back(json_field_text(o, "id"), json_field_text(o, label_key));
  return out;
}

kit::ChoiceOptions pick_options_from_strings(std::span<const std::string_view> texts) {
  kit::ChoiceOptions out;
  for (const std::string_view t : texts) out.emplace_back(std::string(t), std::string(t));
  return out;
}

// Sorting by the Unicode lower case brings spellings of one name together, and the stable sort
// keeps customer order among equals, so the first customer's spelling is the one offered: "Acme",
// " ACME", "acme" give one option, "Acme".
kit::ChoiceOptions company_options(std::span<const json> customers) {
  std::vector<std::pair<std::string, std::string>> names;  // (lower case, name)
  for (const json& c : customers) {
    const std::string name(trim(json_field_text(c, "company")));
    if (!name.empty()) names.emplace_back(unicode_lower(name), name);
  }
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Neighbours merge when equal with ASCII letters compared without case only.
  kit::ChoiceOptions out;
  // Each name is compared with its sorted neighbour. "ČEBELA" and "čebela" sort as equals but both
  // stay, since lower_ascii leaves the "Č" alone.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (i == 0 || lower_ascii(names[i].second) != lower_ascii(names[i - 1].second))
      out.emplace_back(names[i].second, names[i].second);
  return out;
}

kit::DialogField new_form_field(kit::FieldKind kind, kit::ChoiceOptions options, std::string_view key,
                                std::string_view label, std::string value) {
  kit::DialogField f;
  f.kind = kind;
  f.options = std::move(options);
  f.key = std::string(key);
  f.label = std::string(label);
  f.value = std::move(value);
  return f;
}

kit::Dialog open_action_form(const ActionDescriptor& action, const json* row, std::span<const json> customers,
                             std::span<const json> entries) {
  std::vector<kit::DialogField> fields;
  for (const FieldDescriptor& fd : action.fields) {
    if (fd.label.empty()) continue;
    Widget w = widget_for(action, fd.kind, customers, entries);
    std::string value(fd.default_value);
    // A row value replaces the default; a missing or null one leaves the default standing.
    if (row) {
      const json* v = value_at_dotted_key(*row, fd.key);
      if (v && !v->is_null()) value = field_text_of(*v, w.kind);
    }
    // Brings the accepted spellings of yes to "1" and everything else, empty included, to "0";
    // merge_form_into_record tests for exactly "1".
    if (w.kind == kit::FieldKind::YesNo) {
      value = value == "1" || value == "da" || value == "true" ? "1" : "0";
    } else if (w.kind == kit::FieldKind::MultiChoice && value == "*") {
      // "*" stands for every option and is written out as the comma-joined list a check-list
      // expects: options a, b and c give "a,b,c".
      value.clear();
      for (std::size_t i = 0; i < w.options.size(); ++i) value += (i ? "," : "") + w.options[i].first;
    }
    kit::DialogField f = new_form_field(w.kind, std::move(w.options), fd.key, fd.label, std::move(value));
    // Reads f.options because w.options has just been moved into the field.
    if (f.kind == kit::FieldKind::MultiChoice) f.shortcuts = permission_shortcuts(f.options);
    fields.push_back(std::move(f));
  }
  const std::string title = form_title(action, row);
  // An edit stays on one page however many fields it has; the splitting into steps below is for
  // other methods.
  if (action.method == "PUT") {
    kit::Dialog d = kit::dialog_form(title, std::move(fields));
    d.confirm_label = "Shrani";
    return d;
  }
  if (action.method == "POST" && action.path.starts_with("/api/alert-rules")) {
    // Counted before the fields are moved into the dialog. The steps address fields by position
    // among the labelled ones, since hidden fields were left out above.
    const std::size_t n = fields.size();
    std::vector<kit::DialogStep> steps;
    const auto step = [&](std::string t, std::string text, std::size_t first, std::size_t count,
                          std::optional<std::string> final_label) {
      kit::DialogStep s;
      s.title = std::move(t);
      s.text = std::move(text);
      // Clamping keeps a step inside the list when there are fewer fields than planned: with 5
      // fields the step (4, 3) covers one field, with 3 it covers none.
      s.first_field = std::min(first, n);
      s.field_count = std::min(count, n - s.first_field);
      s.final_label = std::move(final_label);
      steps.push_back(std::move(s));
    };
    // The three steps take fields 0, 1 to 3 and 4 to 6, so the order of the rule's fields in the
    // action table decides which question each one appears under.
    step("Kaj naj opazujem?", "Opozorilo pride, ko pogoj nastane, in znova šele, ko se je vmes uredil.", 0, 1,
         std::nullopt);
    step("Kdaj in za katere računalnike?",
         "Prag: pri disku, SSD in bateriji v %, pri »Brez povezave« v urah, pri garanciji v dneh. Pri okvari diska in "
         "zaščiti se ne upošteva.",
         1, 3, std::nullopt);
    step("Kako naj vas obvestim?", "Kritična opozorila gredo tudi po e-pošti in na telefon tehnikov.", 4, 3,
         "Dodaj pravilo");
    return kit::dialog_form_next("Novo pravilo", std::move(fields), std::move(steps));
  }
  if (fields.size() >= 4) {
    std::vector<kit::DialogStep> steps;
    // Two fields per step, the step named after its first field: five fields give steps of 2, 2
    // and 1. The labels are copied here, before the fields are moved away.
    for (std::size_t i = 0; i < fields.size(); i += 2) {
      kit::DialogStep s;
      s.title = fields[i].label;
      s.first_field = i;
      s.field_count = std::min<std::size_t>(2, fields.size() - i);
      steps.push_back(std::move(s));
    }
    return kit::dialog_form_next(title, std::move(fields), std::move(steps));
  }
  return kit::dialog_form(title, std::move(fields));
}

std::optional<std::string> merge_form_error(const std::vector<kit::DialogField>& fields, const json& record) {
  if (!record.is_object()) return std::nullopt;
  for (const kit::DialogField& f : fields) {
    const auto it = record.find(f.key);
    // The stored value decides, not the widget: only a key that already holds a number is checked,
    // and the first bad answer is reported. " 7 " passes, "12,5" does not.
    if (it == record.end() || !it->is_number()) continue;
    const std::string_view answer = trim(f.value);
    if (!answer.empty() && !parse_whole_number(answer))
      return "»" + (f.label.empty() ? f.key : f.label) + "« mora biti celo število.";
  }
  return std::nullopt;
}

// The type of the stored value picks the conversion, and keys without a field survive untouched. A
// record that is no object starts as an empty one, so its answers go in as text.
json merge_form_into_record(const std::vector<kit::DialogField>& fields, const json& record) {
  json out = record.is_object() ? record : json::object();
  for (const kit::DialogField& f : fields) {
    const auto it = out.find(f.key);
    const json* current = it == out.end() ? nullptr : &*it;
    if (current && current->is_boolean()) {
      out[f.key] = f.value == "1";
    } else if (current && current->is_number()) {
      // An empty or unreadable answer leaves the stored number in place.
      if (const auto n = parse_whole_number(trim(f.value))) out[f.key] = *n;
    } else if (current && current->is_array()) {
      json items = json::array();
      std::size_t start = 0;
      // A start equal to the size is still valid and yields an empty last piece, which is dropped:
      // "a, ,b," becomes ["a","b"]. An empty answer gives an empty array.
      while (start <= f.value.size()) {
        const std::size_t comma = f.value.find(',', start);
        const std::string_view piece = trim(std::string_view(f.value).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!piece.empty()) items.push_back(std::string(piece));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      out[f.key] = std::move(items);
    } else {
      const std::string lower = lower_ascii(f.key);
      const bool secret = lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos;
      // An empty answer to a key such as "smtpPassword" leaves the stored value alone, so saving
      // other settings does not erase it.
      if (secret && f.value.empty()) continue;
      // Missing, null and object values end here as well and are replaced by the answer's text.
      out[f.key] = f.value;
    }
  }
  return out;
}

}  // namespace vv::pages
