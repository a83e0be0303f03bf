/*
 * Edits a UTF-8 string in place, together with a caret counted in characters and a flag that
 * selects the whole text. The two entry points for a frame's input, edit_type and edit_keys, first
 * clamp the caret to the current length, which turns a "the end" value into a real position, and
 * the helpers below rely on that. Positions become byte offsets by walking the string from its
 * start for each edit, so nothing is cached that a change to the text could make stale. Clipboard
 * and live keyboard are reached through the host alone.
 */
#include "kit/text_edit.h"

#include <algorithm>

#include "base/utf.h"

namespace vv::kit {
namespace {

// Compared with the low 16 bits of a key entry. The letters are uppercase ASCII codes because they
// name keys, not typed characters.
constexpr std::uint32_t key_backspace = 8, key_enter = 13, key_end = 35, key_home = 36,
                        key_left = 37, key_right = 39, key_insert = 45, key_delete = 46,
                        key_a = 65, key_c = 67, key_v = 86;

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  // A character takes at least one byte, so the byte count is enough room for all of them.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    out.push_back(utf8_code_point(s, i, len));
    i += len;
  }
  return out;
}

// Surrogates (U+D800 to U+DFFF) and values above U+10FFFF are not characters and have no valid
// UTF-8 form.
bool is_scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

void clear_all(std::string& text, TextEditState& st) {
  text.clear();
  st.caret = 0;
  st.select_all = false;
}

// Removes the characters from `from` up to but not including `to`. In "aéb", 1 to 2 becomes bytes
// 1 to 3, so both bytes of é go. The caret is not touched; callers that delete before it must move
// it themselves.
void remove_chars(std::string& text, std::uint64_t from, std::uint64_t to) {
  const auto [a, b] = char_to_byte_index(text, from, to);
  if (b > a) text.erase(a, b - a);
}

// `piece_chars` must be the number of characters in `piece`, not its bytes, or the caret drifts
// from the text. A selection is not looked at here: callers clear it first.
void insert_at_caret(std::string& text, TextEditState& st, std::string_view piece,
                     std::uint64_t piece_chars) {
  const std::size_t at = char_to_byte_index(text, st.caret, st.caret).first;
  text.insert(at, piece);
  st.caret += piece_chars;
}

// Filters the clipboard before anything changes: control characters, line breaks among them, are
// dropped, so "a\r\nb" goes in as "ab" and the field stays on one line.
void paste(std::string& text, TextEditState& st, TextEditHost& host) {
  const std::string clip = host.clipboard_text();
  std::string kept;
  std::uint64_t n = 0;
  for (const char32_t c : decode(clip)) {
    if (!is_typeable(c)) continue;
    append_utf8(kept, c);
    ++n;
  }
  // With nothing left to insert, the text and a selection stay as they were instead of being
  // wiped.
  if (n == 0) return;
  if (st.select_all) clear_all(text, st);
  insert_at_caret(text, st, kept, n);
}

}  // namespace

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_char_len(text, i)) ++n;
  return n;
}

std::pair<std::size_t, std::size_t> char_to_byte_index(std::string_view text, std::uint64_t first,
                                                       std::uint64_t second) {
  // Starting both at the length covers an index at or past the end, which the loop never meets.
  std::size_t a = text.size(), b = text.size();
  std::uint64_t idx = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_char_len(text, i), ++idx) {
    if (idx == first) a = i;
    if (idx == second) b = i;
  }
  return {a, b};
}

bool is_typeable(char32_t c) { return c >= 0x20 && !(c >= 0x7F && c <= 0x9F); }

// Skips white space to the left, then the word before it, and so lands on a word's first
// character: from 7 in "ab cd  " it goes to 5, then to 3.
std::uint64_t prev_word_boundary(std::string_view text, std::uint64_t index) {
  const auto cs = decode(text);
  std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(index, cs.size()));
  while (i > 0 && is_white_space(cs[i - 1])) --i;
  while (i > 0 && !is_white_space(cs[i - 1])) --i;
  return i;
}

// Skips the rest of the current word, then the white space after it: from 0 in "ab  cd" it goes to
// 2, then to 4, the start of the next word.
std::uint64_t next_word_boundary(std::string_view text, std::uint64_t index) {
  const auto cs = decode(text);
  std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(index, cs.size()));
  while (i < cs.size() && !is_white_space(cs[i])) ++i;
  while (i < cs.size() && is_white_space(cs[i])) ++i;
  return i;
}

std::string password_display(std::string_view text) {
  std::string out;
  const std::size_t n = char_count(text);
  // The bullet, U+2022, takes three bytes in UTF-8.
  out.reserve(n * 3);
  for (std::size_t i = 0; i < n; ++i) out += "\xE2\x80\xA2";
  return out;
}

std::uint64_t nearest_char_edge(std::size_t chars, const std::function<float(std::size_t)>& prefix_width, float x) {
  // The most characters whose prefix ends at or before x, then the nearer edge.
  std::size_t lo = 0, hi = chars;
  while (lo < hi) {
    // Rounded up so that `lo = mid` makes progress when only two candidates are left. With edges
    // at 0, 10, 20, 30 and x = 17, mid is 2 (too wide, hi = 1), then 1 (fits, lo = 1).
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (prefix_width(mid) <= x) lo = mid;
    else hi = mid - 1;
  }
  // All characters fit, so there is no further edge, and prefix_width must not be asked for one.
  if (lo == chars) return lo;
  const float before = lo == 0 ? 0.0f : prefix_width(lo);
  // With lo = 1 in that example the middle between 10 and 20 is 15, so x = 17 gives 2. An x
  // exactly in the middle goes to the right edge.
  return x < (before + prefix_width(lo + 1)) / 2 ? lo : lo + 1;
}

std::uint64_t chars_in_utf16_prefix(std::string_view text, std::size_t units) {
  std::uint64_t chars = 0;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size() && seen < units;) {
    const std::size_t len = utf8_char_len(text, i);
    // Four-byte UTF-8 characters lie above U+FFFF and take a surrogate pair in UTF-16. A prefix
    // that ends inside a pair counts the whole character.
    seen += len == 4 ? 2 : 1;
    ++chars;
    i += len;
  }
  return chars;
}

void append_chars(std::string& text, const std::vector<std::uint32_t>& chars) {
  for (const std::uint32_t c : chars)
    if (is_scalar(c)) append_utf8(text, c);
}

void remove_last_char(std::string& text) {
  if (text.empty()) return;
  std::size_t last = 0;
  // Character starts are found by stepping forward from the front; the last one seen is where the
  // cut begins.
  for (std::size_t i = 0; i < text.size(); i += utf8_char_len(text, i)) last = i;
  text.erase(last);
}

void edit_type(std::string& text, TextEditState& st, const std::vector<std::uint32_t>& chars) {
  st.caret = std::min<std::uint64_t>(st.caret, char_count(text));
  for (const std::uint32_t c : chars) {
    if (!is_scalar(c) || !is_typeable(c)) continue;
    // Cleared at the first accepted character, not before the loop, so a frame with control codes
    // alone keeps the selection. With "abc" selected, the codes 8, x, y give "xy" and caret 2.
    if (st.select_all) clear_all(text, st);
    std::string piece;
    append_utf8(piece, c);
    insert_at_caret(text, st, piece, 1);
  }
}

// Unhandled entries slide forward to `kept`, which never passes `k`, and the final resize cuts off
// the rest. A key that finds nothing to do, such as Backspace at the start, counts as unhandled
// and stays for others.
bool edit_keys(std::string& text, TextEditState& st, std::vector<std::uint32_t>& keys,
               bool password, TextEditHost& host) {
  bool enter = false;
  st.caret = std::min<std::uint64_t>(st.caret, char_count(text));
  std::size_t kept = 0;
  const std::size_t n = keys.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint32_t entry = keys[k];
    const std::uint32_t code = entry & 0xFFFF;
    const bool flagged = (entry & key_chord) != 0;
    // The plain entry of a key that also has a flagged twin in this frame is
    // passed on; the flagged one carries the modifiers and is acted on.
    bool twin = false;
    if (!flagged && (code == key_insert || code == key_a || code == key_c || code == key_v)) {
      for (std::size_t j = 0; j < n; ++j)
        if ((keys[j] & key_chord) && (keys[j] & 0xFFFF) == code) twin = true;
    }
    // Counted again for each entry, because an earlier key of the same frame may have changed the
    // text.
    const std::uint64_t count = char_count(text);
    bool handled = false;
    if (!twin) {
      const bool ctrl = flagged ? (entry & key_ctrl) != 0 : false;
      // A flagged entry carries its own Ctrl bit; a plain one has none, so the keyboard's state at
      // this moment stands in.
      auto ctrl_now = [&] { return flagged ? ctrl : host.ctrl_live(); };
      switch (code) {
        case key_backspace:
          if (st.select_all) {
            clear_all(text, st);
            handled = true;
          } else if (st.caret > 0) {
            const std::uint64_t from = ctrl_now() ? prev_word_boundary(text, st.caret) : st.caret - 1;
            remove_chars(text, from, st.caret);
            // Moved after the removal, which still needs the old caret as its end.
            st.caret = from;
            handled = true;
          }
          break;
        case key_enter:
          enter = true;
          handled = true;
          break;
        case key_end:
          st.caret = count;
          handled = true;
          break;
        case key_home:
          st.caret = 0;
          handled = true;
          break;
        case key_left:
          st.caret = ctrl_now() ? prev_word_boundary(text, st.caret) : (st.caret > 0 ? st.caret - 1 : 0);
          st.select_all = false;
          handled = true;
          break;
        case key_right:
          st.caret = ctrl_now() ? std::min<std::uint64_t>(next_word_boundary(text, st.caret), count)
                                : std::min<std::uint64_t>(st.caret + 1, count);
          st.select_all = false;
          handled = true;
          break;
        case key_insert:
          // The plain entry never pastes: it carries no Shift bit, and the host offers no live
          // Shift state.
          if (flagged && (entry & key_shift)) {
            paste(text, st, host);
            handled = true;
          }
          break;
        case key_delete:
          if (st.select_all) {
            clear_all(text, st);
            handled = true;
          } else if (st.caret < count) {
            const std::uint64_t to = ctrl_now() ? next_word_boundary(text, st.caret) : st.caret + 1;
            remove_chars(text, st.caret, to);
            handled = true;
          }
          break;
        case key_a:
          if (ctrl_now()) {
            st.select_all = true;
            handled = true;
          }
          break;
        case key_c:
          // In a password field the entry is not handled, so the real text does not reach the
          // clipboard from here.
          if (ctrl_now() && !password) {
            host.set_clipboard_text(text);
            handled = true;
          }
          break;
        case key_v:
          if (ctrl_now()) {
            paste(text, st, host);
            handled = true;
          }
          break;
        default:
          break;
      }
    }
    if (!handled) keys[kept++] = entry;
  }
  keys.resize(kept);
  return enter;
}

}  // namespace vv::kit
