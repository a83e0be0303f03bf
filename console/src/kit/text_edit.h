#pragma once
// The editing engine of the single-line text field, free of the system:
// positions are characters (Unicode scalar values), turned into byte offsets
// only where the string changes, so an edit never splits a character.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "kit/window_math.h"

namespace vv::kit {


std::size_t char_count(std::string_view text);
// Each index to the byte offset of that character, or the length at or past the end.
std::pair<std::size_t, std::size_t> char_to_byte_index(std::string_view text, std::uint64_t first,
                                                       std::uint64_t second);
std::uint64_t prev_word_boundary(std::string_view text, std::uint64_t index);
std::uint64_t next_word_boundary(std::string_view text, std::uint64_t index);
using vv::is_white_space;
// Characters typing accepts: not below U+0020 and not U+007F to U+009F.
bool is_typeable(char32_t c);
// What a password field shows: one bullet per character.
std::string password_display(std::string_view text);
// Number of characters in the first `units` UTF-16 units of text.
std::uint64_t chars_in_utf16_prefix(std::string_view text, std::size_t units);

// The caret position nearest to x among `chars` + 1 character edges, where
// `prefix_width(n)` is the width of the first n characters (growing with n).
// It halves the range, so a long text costs a few measurements, not one per character.
std::uint64_t nearest_char_edge(std::size_t chars, const std::function<float(std::size_t)>& prefix_width, float x);

// The text area's plain editing: characters go to the end, Backspace takes the last.
void append_chars(std::string& text, const std::vector<std::uint32_t>& chars);
void remove_last_char(std::string& text);

// What the field reaches outside the engine; the widget passes the live
// keyboard state and the clipboard, tests pass a fixture.
class TextEditHost {
 public:
  virtual ~TextEditHost() = default;
  virtual bool ctrl_live() = 0;  // Ctrl down and Alt up now (AltGr does not count)
  virtual std::string clipboard_text() = 0;
  virtual void set_clipboard_text(std::string_view text) = 0;
};

struct TextEditState {
  std::uint64_t caret = 0;  // character index; the maximum means the end
  bool select_all = false;
};

// Inserts the typed characters at the caret; a whole-text selection is replaced.
void edit_type(std::string& text, TextEditState& state, const std::vector<std::uint32_t>& chars);

// Handles the frame's key entries in order. Entries not handled are left in
// `keys`, in their order, for later widgets. Returns whether Enter arrived.
bool edit_keys(std::string& text, TextEditState& state, std::vector<std::uint32_t>& keys,
               bool password, TextEditHost& host);

}  // namespace vv::kit
