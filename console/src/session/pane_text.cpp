/*
 * Cuts and labels text for the side pane without splitting a character.
 */
#include "session/pane_text.h"

namespace vv::session {

std::string_view text_tail(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The cut may fall inside a character: "ač" with limit 1 starts on the second byte of "č", so
  // the result is empty.
  std::size_t start = text.size() - limit;
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return text.substr(start);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

std::string chat_header(bool mine, std::string_view time) {
  return std::string(mine ? "Vi · " : "Stranka · ") + std::string(time);
}

}  // namespace vv::session
