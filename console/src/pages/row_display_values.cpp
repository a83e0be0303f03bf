/*
 * Computes the values that table cells show in place of raw record fields. row_display_values
 * chooses one rule by page and tab, and the rule fills a separate object for each row, so the
 * records stay unchanged. shown_value then reads a cell from that object first and from the record
 * when the object has no such key. A rule can therefore leave a field alone simply by not writing
 * it. The small formatters take a JSON pointer that may be null and answer with a default instead
 * of failing.
 */
#include "pages/row_display_values.h"

#include <optional>

#include "base/json_fields.h"
#include "pages/action_body.h"
#include "pages/page_table.h"
#include "present/time_text.h"

namespace vv::pages {
namespace {

using json = nlohmann::json;

struct Caption {
  std::string_view value, caption;
};

constexpr Caption service_captions[] = {
    {"Received", "Prevzeto"}, {"Diagnosis", "Diagnostika"}, {"AwaitingApproval", "Čaka odobritev"},
    {"InProgress", "V delu"}, {"Done", "Končano"},          {"HandedOver", "Predano"},
    {"Cancelled", "Preklicano"}};

constexpr Caption audit_target_captions[] = {
    {"user", "Uporabnik"}, {"role", "Vloga"},           {"device", "Naprava"},
    {"session", "Seja"},   {"customer", "Stranka"},     {"settings", "Nastavitve"},
    {"enrollment", "Namestitvena koda"}};

// The caption of a value; a value the table does not know is shown as it is.
template <std::size_t N>
std::string_view caption_or_same(const Caption (&table)[N], std::string_view value) {
  // A known value gives a view of the static table, an unknown one a view of the caller's own
  // text, so a caption that is kept must be copied into a string.
  for (const Caption& c : table)
    if (c.value == value) return c.caption;
  return value;
}

// Null or a value that is no string gives an empty view. Otherwise the view points into the JSON
// string and is valid only while the record lives unchanged.
std::string_view text_of(const json* value) {
  return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : std::string_view();
}

std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in wherever the digits still to come are a multiple of three: for 1234567 before
    // i = 1 (six left) and i = 4 (three left), giving "1.234.567". The test on i keeps "123" from
    // starting with a dot.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::int64_t count_of(const json* value) {
  return value && value->is_array() ? static_cast<std::int64_t>(value->size()) : 0;
}

// Each rule reads the record and writes what its columns show into `shown`.
void service_row(const json& row, json& shown) {
  std::string status(service_status_caption(text_of(json_field(row, "status"))));
  // The rejection is added to whatever the status is, so Diagnosis with a rejected quote shows
  // "Diagnostika (ponudba zavrnjena)".
  if (text_of(json_field(row, "quoteDecision")) == "Rejected") status += " (ponudba zavrnjena)";
  shown["_status"] = std::move(status);
  shown["_device"] = std::string(text_of(json_field(row, "deviceKind"))) + " \u2013 " +
                     std::string(text_of(json_field(row, "deviceLabel")));
  shown["_total"] = money_text(json_field(row, "totalCents"));
}

void session_row(const json& row, json& shown) {
  // Without a whole number no entry is written, and the cell falls back to the record's own value.
  if (const auto s = json_field_whole(row, "durationSeconds")) shown["durationSeconds"] = duration_text(*s);
  const json* ended = json_field(row, "endedAt");
  // A missing endedAt and a null one both count as a session still running.
  shown["endReason"] = end_reason_caption(json_field(row, "endReason"), ended && !ended->is_null());
}

void user_row(const json& row, json& shown, std::int64_t now) {
  const json* roles = json_field(row, "roles");
  std::string role;
  // Only the first role is shown. An empty list or a first element that is no string gives an
  // empty text, which still replaces the raw array in the cell.
  if (roles && roles->is_array() && !roles->empty() && roles->front().is_string())
    role = std::string(role_caption(roles->front().get_ref<const std::string&>()));
  shown["roles"] = std::move(role);
  for (const char* key : {"mfaEnabled", "isDisabled", "isServiceAccount", "restrictToCustomers"})
    shown[key] = std::string(tick_mark(json_field(row, key)));
  const json* login = json_field(row, "lastLoginAt");
  shown["lastLoginAt"] = login && !login->is_null() ? present::relative_time_text(*login, now) : std::string();
}

void role_row(const json& row, json& shown) {
  shown["name"] = std::string(role_caption(text_of(json_field(row, "name"))));
  shown["_perms"] = count_of(json_field(row, "permissions"));
  shown["isSystem"] = std::string(tick_mark(json_field(row, "isSystem")));
}

void audit_row(const json& row, json& shown, const present::LocalZone& zone) {
  // Other actions get no entry here and show as the record has them.
  if (text_of(json_field(row, "action")) == "device.uninstall_failed") shown["action"] = "Odstranitev ni dokončana";
  // A timestamp of 18 characters or fewer, or one that is no string, is not converted and stays as
  // it is in the record.
  if (const json* t = json_field(row, "timestamp"); t && t->is_string() && t->get_ref<const std::string&>().size() > 18)
    shown["timestamp"] = present::audit_time_text(t->get_ref<const std::string&>(), zone);
  shown["success"] = std::string(tick_mark(json_field(row, "success")));
  const json* target = json_field(row, "targetType");
  shown["targetType"] = target && target->is_string()
                            ? std::string(audit_target_caption(target->get_ref<const std::string&>()))
                            : std::string();
}

}  // namespace

std::string_view tick_mark(const json* value) {
  // Only a JSON true ticks the box; null, a missing field, 1 and "true" all show it empty.
  return value && value->is_boolean() && value->get<bool>() ? "\u2611" : "\u2610";
}

std::string money_text(const json* cents) {
  // Missing, null and non-whole amounts become 0 and so show the same dash as a real zero.
  const std::int64_t c = (cents ? json_whole(*cents) : std::nullopt).value_or(0);
  if (c == 0) return "\u2013";
  // The magnitude as unsigned, so the lowest 64-bit value has one too.
  const std::uint64_t m = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
  const std::uint64_t rest = m % 100;
  std::string out = c < 0 ? "-" : "";
  out += grouped(m / 100);
  out += ',';
  // The two digits are written one by one to keep a leading zero: 5 cents give "0,05 €", and
  // -123456 gives "-1.234,56 €".
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  out += " \u20AC";
  return out;
}

// Units are cut off, not rounded: 3599 gives "59 min" and 3725 gives "1 h 2 min". A negative count
// falls into the first branch and shows as seconds.
std::string duration_text(std::int64_t s) {
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min";
  return std::to_string(s / 3600) + " h " + std::to_string((s % 3600) / 60) + " min";
}

// ended matters only when no reason is given. An unknown reason becomes "drugo" instead of showing
// its raw name, unlike the captions taken from the tables.
std::string end_reason_caption(const json* reason, bool ended) {
  const std::string_view r = text_of(reason);
  if (r.empty() || r == "None") return ended ? "" : "poteka";
  if (r == "TimedOut") return "potekel čas";
  if (r == "ClientExited") return "tehnik zaprl okno";
  if (r == "DeviceOffline") return "brez povezave";
  if (r == "ForcedByAdmin") return "prekinil skrbnik";
  if (r == "ClosedOnDevice") return "prekinila stranka";
  if (r == "ClosedByTechnician") return "končal tehnik";
  return "drugo";
}

std::string_view service_status_caption(std::string_view status) { return caption_or_same(service_captions, status); }

std::string_view audit_target_caption(std::string_view type) { return caption_or_same(audit_target_captions, type); }

namespace {

using device::PageKind;

// Has to name the same pages and tabs as the branches in row_display_values: one missing here
// never reaches its rule, and one named only here would get empty objects.
bool has_display_values(PageKind page, std::string_view tab_title) {
  return page == PageKind::Service || page == PageKind::Sessions || page == PageKind::Backups ||
         page == PageKind::Audit || (page == PageKind::Access && (tab_title == "Uporabniki" || tab_title == "Vloge"));
}

}  // namespace

std::vector<json> row_display_values(PageKind page, std::string_view tab_title, const std::vector<json>& rows,
                                     std::int64_t now, const present::LocalZone& zone) {
  std::vector<json> out;
  if (!has_display_values(page, tab_title)) return out;
  // One slot per record, so out[i] always belongs to rows[i]. A record that is no object leaves
  // its slot null, which shown_value treats as no display values.
  out.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& row = rows[i];
    if (!row.is_object()) continue;
    json shown = json::object();
    if (page == PageKind::Service) service_row(row, shown);
    else if (page == PageKind::Sessions) session_row(row, shown);
    else if (page == PageKind::Backups) shown["_copies"] = count_of(json_field(row, "destinations"));
    else if (page == PageKind::Access && tab_title == "Uporabniki") user_row(row, shown, now);
    else if (page == PageKind::Access && tab_title == "Vloge") role_row(row, shown);
    else if (page == PageKind::Audit) audit_row(row, shown, zone);
    out[i] = std::move(shown);
  }
  return out;
}

// The key's presence decides, not its content, so an empty display text still wins over the
// record. Display keys are matched whole; dotted paths are followed only in the record. The
// pointer refers into display or record and must not outlive them.
const json* shown_value(const json& record, const json* display, std::string_view key) {
  if (display && display->is_object()) {
    const auto it = display->find(key);
    if (it != display->end()) return &*it;
  }
  return value_at_dotted_key(record, key);
}

}  // namespace vv::pages
