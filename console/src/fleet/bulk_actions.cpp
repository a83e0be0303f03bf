/*
 * Prepares the dialogs, the request body and the result text for one action on several devices;
 * sending is left to the caller. The selected rows become two parallel lists, ids and names, which
 * travel inside a BulkFlow from the choice dialog to the confirmation. The JSON body is built
 * before the confirmation and stored beside it, so the request that goes out is the one the user
 * was asked about. The server's reply is finally reduced to a success flag and one line of text.
 */
#include "fleet/bulk_actions.h"

#include <limits>

#include "pages/action_body.h"
#include "pages/action_form.h"
#include "pages/page_layout.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

std::string joined(const std::vector<std::string>& items, std::size_t count, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < count; ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

// Falls back to 0 when the reply is no object, the key is absent or the value is no integer. An
// unsigned value above the int64 maximum also gives 0, because it has no int64 counterpart.
std::int64_t whole(const json& reply, const char* key) {
  if (!reply.is_object()) return 0;
  const auto it = reply.find(key);
  if (it == reply.end()) return 0;
  // is_number_integer is true for unsigned values as well, so the range check for them has to come
  // first.
  if (it->is_number_unsigned())
    return it->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? 0
                                                                                             : it->get<std::int64_t>();
  return it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> selected_devices(
    const std::vector<json>& rows, const std::set<std::string>& selected_ids) {
  std::vector<std::string> ids, names;
  for (const json& row : rows) {
    // operator[] on a const json must not be given a missing key, hence contains before it.
    if (!row.is_object() || !row.contains("id") || !row["id"].is_string()) continue;
    const std::string& id = row["id"].get_ref<const std::string&>();
    if (!selected_ids.contains(id)) continue;
    ids.push_back(id);
    const auto name = row.find("displayName");
    // The id stands in for a missing name, so both lists stay equally long and an index means the
    // same device in each.
    names.push_back(name != row.end() && name->is_string() ? name->get<std::string>() : id);
  }
  return {std::move(ids), std::move(names)};
}

std::optional<BulkFlow> choose_bulk_flow(std::vector<std::string> ids, std::vector<std::string> names,
                                         const json& user) {
  kit::ChoiceOptions options;
  for (const BulkAction& a : bulk_action_labels) {
    const pages::ActionDescriptor check{.label = a.caption, .permission = a.permission};
    // The caption is both value and label. advance_bulk_flow finds the action again by comparing
    // it, so captions must stay unique in the table.
    if (pages::action_permitted(check, user)) options.emplace_back(std::string(a.caption), std::string(a.caption));
  }
  if (options.empty()) return std::nullopt;
  // Copied out here because options is moved into the field below.
  std::string first = options.front().first;
  BulkFlow flow;
  flow.dialog = kit::dialog_form(std::to_string(ids.size()) + " naprav(e)",
                                 {pages::new_form_field(kit::FieldKind::Choice, std::move(options), "a", "Dejanje",
                                                 first == "Dodaj oznake" ? "Dodaj oznake" : first)});
  flow.ids = std::move(ids);
  flow.names = std::move(names);
  return flow;
}

kit::Dialog bulk_values_dialog(std::string_view word, const kit::ChoiceOptions& customers) {
  // The option list matters for this word alone; other words get the tags text field.
  if (word == "assignCustomer") {
    const std::string first = customers.empty() ? std::string() : customers.front().first;
    return kit::dialog_form("Dodeli stranki", {pages::new_form_field(kit::FieldKind::Choice, customers, "c", "Stranka", first)});
  }
  const std::string caption = word == "removeTags" ? "Odstrani oznake" : "Dodaj oznake";
  return kit::dialog_form(caption, {pages::new_form_field(kit::FieldKind::Text, {}, "t", "Oznake (ločene s presledkom)", "")});
}

std::vector<std::string> bulk_tags(std::string_view text) { return pages::split_words(text); }

// Adds only the keys an action needs: "removeTags" with the value "a b" yields tags ["a", "b"],
// while "disable", "enable" and "delete" ignore the value.
json build_bulk_body(std::string_view word, const std::vector<std::string>& ids, std::string_view value) {
  json body{{"action", std::string(word)}, {"deviceIds", ids}};
  if (word == "assignCustomer") body["customerId"] = std::string(value);
  if (word == "addTags" || word == "removeTags") body["tags"] = bulk_tags(value);
  return body;
}

BulkFlow confirm_bulk_action(std::string_view caption, std::string_view word, std::string_view detail,
                             std::vector<std::string> ids, std::vector<std::string> names, json body) {
  const std::size_t count = names.size();
  std::string heading(caption);
  if (!detail.empty()) heading += ": " + std::string(detail);
  const std::string place = count == 1 ? "1 napravi" : std::to_string(count) + " napravah";
  std::string listed = joined(names, 5, ", ");
  // With 7 names the text shows the first five and then " (+2)"; with exactly 5 there is no
  // suffix.
  if (count >= 6) listed += " (+" + std::to_string(count - 5) + ")";
  const std::string summary = heading + ". To bo narejeno na " + place + ": " + listed;
  BulkFlow flow;
  if (word == "delete")
    flow.dialog = kit::dialog_confirm("Izbriši naprave",
                                      "Izbrišem " + std::to_string(count) +
                                          " naprav(o)? Poverilnice se prekličejo, zgodovina ostane.\n\n" + summary,
                                      "Izbriši", true);
  else if (word == "disable")
    flow.dialog = kit::dialog_confirm("Onemogoči naprave",
                                      "Onemogočim " + std::to_string(count) +
                                          " naprav(o)? Odklopijo se, dokler jih ne omogočite.\n\n" + summary,
                                      "Onemogoči", true);
  else
    flow.dialog = kit::dialog_confirm(std::string(caption), summary, "Potrdi", false);
  flow.step = BulkStep::Confirm;
  flow.word = std::string(word);
  // The Confirm step posts this body as it is, without rebuilding it from ids.
  flow.body = std::move(body);
  flow.ids = std::move(ids);
  flow.names = std::move(names);
  return flow;
}

// Only a failed count above 0 makes the result a failure. With succeeded 3, failed 2 and errors
// ["x", "y"], the text is "Uspešno: 3, neuspešno: 2 – x y.".
std::pair<bool, std::string> bulk_result_text(const json& reply) {
  const std::int64_t done = whole(reply, "succeeded"), failed = whole(reply, "failed");
  if (failed > 0) {
    std::vector<std::string> errors;
    if (reply.is_object() && reply.contains("errors") && reply["errors"].is_array())
      for (const json& e : reply["errors"])
        if (e.is_string()) errors.push_back(e.get<std::string>());
    return {false, "Uspešno: " + std::to_string(done) + ", neuspešno: " + std::to_string(failed) + " \u2013 " +
                       joined(errors, errors.size(), " ") + "."};
  }
  return {true, "Uspešno: " + std::to_string(done) + "."};
}

}  // namespace vv::fleet
