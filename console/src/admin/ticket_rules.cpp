/*
 * Translates between ticket JSON and what the ticket views show or send: captions and text lines
 * one way, request bodies the other. Buttons are known by their position, so the label arrays, the
 * value arrays and the action items must keep the same order. Fields are checked for presence and
 * type before use, and a missing one yields an empty text, a dash or 0. The functions keep no
 * state.
 */
#include "admin/ticket_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "base/json_fields.h"
#include "present/white_space.h"
#include "present/value_text.h"

namespace vv::admin {
namespace {

// Entry i belongs to action item i + 1, because item 0 is the one that assigns the ticket. "new"
// is absent, as no button sets it.
constexpr std::array<std::string_view, 4> status_values{"in-progress", "waiting-customer", "resolved", "closed"};
// Pairs by index with ticket_priority_labels: captions are looked up from value to label, bodies
// from position to value. Reordering one array alone would send the wrong priority.
constexpr std::array<std::string_view, 4> priority_values{"low", "normal", "high", "urgent"};

}  // namespace

std::string ticket_status_caption(std::string_view status) {
  if (status == "new") return "Novo";
  if (status == "in-progress") return "V delu";
  if (status == "waiting-customer") return "Čaka stranko";
  if (status == "resolved") return "Rešen";
  if (status == "closed") return "Zaprt";
  return std::string(status);
}

std::string ticket_priority_caption(std::string_view priority) {
  for (std::size_t i = 0; i < priority_values.size(); ++i)
    if (priority == priority_values[i]) return std::string(ticket_priority_labels[i]);
  return std::string(priority);
}

std::array<TicketActionItem, 6> ticket_action_items(const nlohmann::json& ticket) {
  const std::string status = json_field_text(ticket, "status");
  const bool has_device = ticket.is_object() && ticket.contains("deviceId") && ticket["deviceId"].is_string();
  // The button of the current status is disabled, so a ticket with status "new" has all four
  // status buttons enabled. The positions are read back by ticket_action_body, and the tickets
  // page takes index 5 as the computer button.
  return {{{"Prevzemi", true},
           {"V delu", status != "in-progress"},
           {"Čaka stranko", status != "waiting-customer"},
           {"Rešen", status != "resolved"},
           {"Zapri", status != "closed"},
           {"Računalnik", has_device}}};
}

std::optional<nlohmann::json> ticket_action_body(std::size_t index) {
  if (index == 0) return nlohmann::json{{"assignToMe", true}};
  // Index 2 reads status_values[1], "waiting-customer"; index 5 exceeds the four values and gets
  // no body.
  if (index <= status_values.size()) return nlohmann::json{{"status", status_values[index - 1]}};
  return std::nullopt;
}

std::optional<nlohmann::json> ticket_priority_body(std::size_t index) {
  if (index >= priority_values.size()) return std::nullopt;
  return nlohmann::json{{"priority", priority_values[index]}};
}

nlohmann::json ticket_comment_body(std::string_view reply_text, bool internal) {
  return nlohmann::json{{"internal", internal}, {"text", present::trim_white(reply_text)}};
}

std::optional<nlohmann::json> ticket_device_row(const nlohmann::json& ticket) {
  if (!ticket.is_object() || !ticket.contains("deviceId") || !ticket["deviceId"].is_string()) return std::nullopt;
  return nlohmann::json{{"deviceId", ticket["deviceId"]}, {"deviceName", json_field_text(ticket, "deviceName")}};
}

std::string ticket_meta_line(const nlohmann::json& ticket) {
  // A missing dueAt becomes JSON null, which leaves the wording for "no date" to display_text.
  const nlohmann::json due = ticket.is_object() && ticket.contains("dueAt") ? ticket["dueAt"] : nlohmann::json();
  return ticket_priority_caption(json_field_text(ticket, "priority")) + " · " + ticket_status_caption(json_field_text(ticket, "status")) +
         " · rok " + present::display_text(due);
}

std::string ticket_people_line(const nlohmann::json& ticket) {
  std::string out;
  for (const char* key : {"customerName", "requesterName", "assignedToName"}) {
    const std::string part = json_field_text(ticket, key);
    if (part.empty()) continue;
    // The separator goes in front of a part once something is already there, so empty names leave
    // no stray dots: "Ana", "" and "Bor" give "Ana · Bor".
    if (!out.empty()) out += " · ";
    out += part;
  }
  return out;
}

std::string ticket_comment_header(const nlohmann::json& comment) {
  const nlohmann::json at = comment.is_object() && comment.contains("at") ? comment["at"] : nlohmann::json();
  return json_field_text(comment, "author") + (json_field_flag(comment, "internal") ? " (interna opomba)" : "") + " · " +
         present::display_text(at);
}

std::string hours_text(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = object.is_object() && object.contains(key) ? &object[std::string(key)] : nullptr;
  if (!v || !v->is_number()) return "\u2013 h";
  // Rounding is done on tenths: 2.25 becomes 22.5, then 23, shown as "2.3 h"; 2.96 becomes 30
  // tenths and shows as "3 h"; -0.04 shows as "0 h".
  const double tenths = std::round(v->get<double>() * 10);
  // Tested after the multiplication, because a finite value such as 1e308 overflows to infinity
  // when multiplied by 10; it then shows the dash.
  if (!std::isfinite(tenths)) return "\u2013 h";
  // A rounded zero has no sign; a whole value has no decimal, however large.
  const double hours = tenths == 0 ? 0.0 : tenths / 10;
  // Room for the widest double: 309 digits, a sign, a decimal and the unit.
  char out[330];
  if (hours == std::trunc(hours)) std::snprintf(out, sizeof out, "%.0f h", hours);
  else std::snprintf(out, sizeof out, "%.1f h", hours);
  return out;
}

TileValue ticket_tile_value(const nlohmann::json& stats, std::size_t i) {
  if (i >= ticket_stat_tiles.size()) return {};
  const TicketStatTile& tile = ticket_stat_tiles[i];
  if (tile.hours) return {hours_text(stats, tile.member), TileTone::Text};
  const nlohmann::json* v = stats.is_object() && stats.contains(tile.member) ? &stats[std::string(tile.member)] : nullptr;
  // Every whole number as it is, the unsigned ones above the signed range included.
  if (v && v->is_number_unsigned()) {
    // Must come before the signed branch: is_number_integer is true for unsigned values too, and
    // reading one above the int64 maximum as signed would turn it negative.
    const std::uint64_t n = v->get<std::uint64_t>();
    return {std::to_string(n), n > 0 ? tile.tone_when_set : TileTone::Text};
  }
  // A negative count is shown as it is but keeps the plain text tone; 2.5 or a text value shows as
  // 0.
  const std::int64_t n = v && v->is_number_integer() ? v->get<std::int64_t>() : 0;
  return {std::to_string(n), n > 0 ? tile.tone_when_set : TileTone::Text};
}

}  // namespace vv::admin
