#pragma once
// Texts of the session's side pane: what of the terminal is shown, whether an
// entry is worth sending, the headers of chat lines. Pure.
#include <string>
#include <string_view>

namespace vv::session {

// The pane shows at most this much of the terminal's text.
inline constexpr std::size_t terminal_shown_bytes = 6000;

// The last `limit` bytes, the start moved forward to the next UTF-8 character.
std::string_view text_tail(std::string_view text, std::size_t limit);
// Only spaces, tabs and line ends (or nothing).
bool is_blank(std::string_view text);
// "Vi · 10:42" or "Stranka · 10:42".
std::string chat_header(bool mine, std::string_view time);

}  // namespace vv::session
