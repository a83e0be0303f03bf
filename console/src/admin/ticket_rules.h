#pragma once
// Tickets' pure rules: captions of status and priority, the action row and
// the bodies of the changes. No system calls.
#include <array>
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

}  // namespace vv::admin
