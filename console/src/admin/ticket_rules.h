#pragma once
// Tickets' pure rules: captions of status and priority, the action row, the
// bodies of the changes, the status segments and the statistics tiles. No
// system calls.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::admin {

// Known values in Slovenian; any other value as the server sent it.
std::string ticket_status_caption(std::string_view status);
std::string ticket_priority_caption(std::string_view priority);

struct TicketActionItem {
  std::string_view label;
  bool enabled = false;
};
// "Prevzemi", the four status buttons and "Računalnik" for the shown ticket.
std::array<TicketActionItem, 6> ticket_action_items(const nlohmann::json& ticket);
inline constexpr std::array<std::string_view, 4> ticket_priority_labels{"Nizka", "Običajna", "Visoka", "Nujno"};

// The PUT body of action item 0 to 4; none for "Računalnik" and beyond.
std::optional<nlohmann::json> ticket_action_body(std::size_t index);
// The PUT body of priority item 0 to 3.
std::optional<nlohmann::json> ticket_priority_body(std::size_t index);
// {"internal": …, "text": …} with the reply text trimmed.
nlohmann::json ticket_comment_body(std::string_view reply_text, bool internal);
// The row "Računalnik" hands to "Odpri računalnik"; none without a text deviceId.
std::optional<nlohmann::json> ticket_device_row(const nlohmann::json& ticket);

// The meta line "{priority} · {status} · rok {due}" and the people line.
std::string ticket_meta_line(const nlohmann::json& ticket);
std::string ticket_people_line(const nlohmann::json& ticket);
// "{author}{ (interna opomba)} · {at}".
std::string ticket_comment_header(const nlohmann::json& comment);

// The status segments of the tickets page, in order.
struct TicketSegment {
  std::string_view label;
  std::string_view value;
};
inline constexpr std::array<TicketSegment, 3> ticket_status_segments{{
    {"Odprti", "open"}, {"Rešeni", "resolved"}, {"Zaprti", "closed"}}};

// The statistics tiles: a whole number, or hours; the colour a value above 0 takes.
enum class TileTone : std::uint8_t { Text, Accent, Danger, Warning };
struct TicketStatTile {
  std::string_view label;
  std::string_view member;
  bool hours = false;
  TileTone tone_when_set = TileTone::Text;
};
inline constexpr std::array<TicketStatTile, 6> ticket_stat_tiles{{
    {"Odprtih", "open", false, TileTone::Accent},
    {"Zamujenih", "overdue", false, TileTone::Danger},
    {"Brez tehnika", "unassigned", false, TileTone::Warning},
    {"Prvi odziv", "averageFirstResponseHours", true, TileTone::Text},
    {"Do rešitve", "averageResolveHours", true, TileTone::Text},
    {"Rešenih v 30 dneh", "resolvedLast30Days", false, TileTone::Text},
}};

// "{} h" with the number rounded to one decimal, half away from zero (2.3, 3);
// "– h" without a number.
std::string hours_text(const nlohmann::json& object, std::string_view key);

struct TileValue {
  std::string text;
  TileTone tone = TileTone::Text;
};
// Tile i of the statistics reply: a missing, fractional or non-number count shows 0.
TileValue ticket_tile_value(const nlohmann::json& stats, std::size_t i);

}  // namespace vv::admin
