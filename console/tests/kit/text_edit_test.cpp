/*
 * Runs the text field's editing functions on plain strings, with no window, keyboard or system
 * clipboard. Key entries go to edit_keys, which asks the host for the live Ctrl state and the
 * clipboard; typed characters go to edit_type. Both change the same string and TextEditState, so
 * what a key does to the caret or selection decides where the typed text lands. Carets and word
 * boundaries count characters, while the strings hold UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/text_edit.h"

namespace vv::kit {
namespace {

// Keeps the Ctrl state and the clipboard in memory, so a case sets both exactly and the machine's
// real ones play no part.
struct FakeHost : TextEditHost {
  bool ctrl = false;
  std::string clip;
  // Counts writes, because a second copy of the same text would leave clip looking the same.
  int copies = 0;
  bool ctrl_live() override { return ctrl; }
  std::string clipboard_text() override { return clip; }
  void set_clipboard_text(std::string_view t) override {
    clip = std::string(t);
    ++copies;
  }
};

// Builds an entry that carries its own modifiers. key_chord is set even without Ctrl or Shift, so
// flagged(9, false) still differs from a plain 9. One press can appear as both entries, as in {86,
// flagged(86, true)}.
constexpr std::uint32_t flagged(std::uint32_t code, bool ctrl, bool shift = false) {
  return code | key_chord | (ctrl ? key_ctrl : 0) | (shift ? key_shift : 0);
}

TEST(TextEdit, WordBoundaries) {
  // "foo  bar": 8 characters.
  EXPECT_EQ(prev_word_boundary("foo  bar", 8), 5u);
  // From the start of "bar" the two spaces are skipped first, then "foo", down to 0.
  EXPECT_EQ(prev_word_boundary("foo  bar", 5), 0u);
  // Forward, the word goes first and then the spaces after it, so the stop is the start of "bar"
  // and not the end of "foo".
  EXPECT_EQ(next_word_boundary("foo  bar", 0), 5u);
  EXPECT_EQ(next_word_boundary("foo  bar", 5), 8u);
  // A position past the 8 characters counts as the end, in both directions.
  EXPECT_EQ(next_word_boundary("foo  bar", 99), 8u);
  EXPECT_EQ(prev_word_boundary("foo  bar", 99), 5u);
  // No-break space and ideographic space separate words too.
  EXPECT_EQ(prev_word_boundary("a\xC2\xA0\xC5\xA1ola", 5), 2u);
  // Index 2 is in characters: the letter and the space before x take 2 + 3 bytes.
  EXPECT_EQ(next_word_boundary("\xC4\x8D\xE3\x80\x80x", 0), 2u);
}

TEST(TextEdit, CharToByteIndexNeverSplitsCharacters) {
  // The literal is split because b is a hex digit and would be read as part of the \xB1 escape.
  const std::string t = "a\xC3\xB1" "b";  // a ñ b
  EXPECT_EQ(char_to_byte_index(t, 0, 1), (std::pair<std::size_t, std::size_t>{0, 1}));
  // The two-byte ñ fills bytes 1 and 2, so character 2 starts at byte 3.
  EXPECT_EQ(char_to_byte_index(t, 2, 3), (std::pair<std::size_t, std::size_t>{3, 4}));
  // An index past the end gives the byte length, here 4.
  EXPECT_EQ(char_to_byte_index(t, 3, 50), (std::pair<std::size_t, std::size_t>{4, 4}));
  EXPECT_EQ(char_count(t), 3u);
  EXPECT_EQ(chars_in_utf16_prefix("\xF0\x9F\x98\x80x", 2), 1u);  // a surrogate pair is one character
  EXPECT_EQ(chars_in_utf16_prefix("\xC5\xA1x", 1), 1u);
  // One bullet for each character, not for each byte: three bytes give two bullets.
  EXPECT_EQ(password_display("\xC5\xA1" "e"), "\xE2\x80\xA2\xE2\x80\xA2");
}

// One row: the starting text and state, the input, and what must be left afterwards.
struct EditCase {
  const char* name;
  std::string text;
  // In characters; it may lie past the end, as the row with UINT64_MAX does.
  std::uint64_t caret;
  bool select_all;
  std::vector<std::uint32_t> chars;
  // Virtual key codes, plain or built by flagged().
  std::vector<std::uint32_t> keys;
  bool ctrl;  // live Ctrl state
  bool password;
  std::string clip;
  // expected
  std::string out;
  std::uint64_t out_caret;
  bool out_select;
  // What edit_keys leaves in the list, in order: entries it handled are gone, the others stay for
  // the caller.
  std::vector<std::uint32_t> out_keys;
  bool enter;
};

TEST(TextEdit, EditingCasesOnSlovenianText) {
  const std::string zaba = "\xC5\xBE" "aba";            // žaba
  const std::string cesnja = "\xC4\x8D" "e\xC5\xA1" "nja";  // češnja
  // With Ctrl not held live, a plain 86 stays in the list and only its flagged twin pastes; with
  // Ctrl held, the plain entry pastes by itself. Word steps count characters: two Ctrl+Right over
  // 4 letters, 2 spaces and 6 letters stop at 6 and then 12.
  const std::vector<EditCase> cases = {
      {"backspace after two-byte char", "a\xC3\xB1" "b", 2, false, {}, {8}, false, false, "",
       "ab", 1, false, {}, false},
      {"backspace at 0 passes on", zaba, 0, false, {}, {8}, false, false, "", zaba, 0, false, {8}, false},
      {"left right by character", cesnja, 6, false, {}, {37, 37, 39}, false, false, "", cesnja, 5, false, {}, false},
      {"right stops at end", zaba, 3, false, {}, {39, 39, 39}, false, false, "", zaba, 4, false, {}, false},
      {"ctrl left from end", "foo  bar", 8, false, {}, {37}, true, false, "", "foo  bar", 5, false, {}, false},
      {"ctrl left twice", "foo  bar", 8, false, {}, {37, 37}, true, false, "", "foo  bar", 0, false, {}, false},
      {"ctrl right twice", zaba + "  " + cesnja, 0, false, {}, {39, 39}, true, false, "", zaba + "  " + cesnja, 12, false, {}, false},
      {"ctrl backspace", "foo bar  ", 9, false, {}, {8}, true, false, "", "foo ", 4, false, {}, false},
      {"ctrl backspace over multibyte word", "je " + cesnja, 9, false, {}, {8}, true, false, "", "je ", 3, false, {}, false},
      {"delete at caret", cesnja, 0, false, {}, {46}, false, false, "", "e\xC5\xA1" "nja", 0, false, {}, false},
      {"ctrl delete to next word", cesnja + " " + zaba, 0, false, {}, {46}, true, false, "", zaba, 0, false, {}, false},
      {"delete at end passes on", zaba, 4, false, {}, {46}, false, false, "", zaba, 4, false, {46}, false},
      {"typing inserts at caret", zaba, 1, false, {0x17E, 'X'}, {}, false, false, "", "\xC5\xBE\xC5\xBEX" "aba", 3, false, {}, false},
      {"control characters skipped", "", 0, false, {9, 'a', 0x85, 0x7F, 'b'}, {}, false, false, "", "ab", 2, false, {}, false},
      {"select all then typing replaces", cesnja, 2,
       false, {'z'}, {flagged(65, true)}, false, false, "", "z", 1, false, {}, false},
      {"select all home typing still replaces", cesnja, 2, false, {'z'}, {flagged(65, true), 36}, false, false, "", "z", 1, false, {}, false},
      {"select all then left clears selection", zaba, 4, false, {'!'}, {flagged(65, true), 37}, false, false, "", "\xC5\xBE" "ab!a", 4, false, {}, false},
      {"select all then backspace empties", zaba, 1, true, {}, {8}, false, false, "", "", 0, false, {}, false},
      {"caret beyond the end appends", zaba, UINT64_MAX, false, {'!'}, {}, false, false, "", zaba + "!", 5, false, {}, false},
      {"paste ctrl v replaces selection", zaba, 0, true, {}, {86, flagged(86, true)}, false, false, "\xC4\x8D" "rv", "\xC4\x8D" "rv", 3, false, {86}, false},
      {"paste drops line breaks", "", 0, false, {}, {flagged(86, true)}, false, false, "a\r\nb", "ab", 2, false, {}, false},
      {"paste of only a line break changes nothing", zaba, 4, true, {}, {flagged(86, true)}, false, false, "\r\n", zaba, 4, true, {}, false},
      {"shift insert pastes", "x", 1, false, {}, {45, flagged(45, false, true)}, false, false, "\xC5\xA1", "x\xC5\xA1", 2, false, {45}, false},
      {"insert without shift passes on", "x", 1, false, {}, {45, flagged(45, false)}, false, false, "y", "x", 1, false, {45, flagged(45, false)}, false},
      {"plain ctrl v without flagged twin pastes by live state", "", 0, false, {}, {86}, true, false, "q", "q", 1, false, {}, false},
      {"alt gr v does not paste", "", 0, false, {}, {86}, false, false, "q", "", 0, false, {86}, false},
      {"enter reported and consumed", zaba, 4, false, {}, {13}, false, false, "", zaba, 4, false, {}, true},
      {"tab and escape pass on", zaba, 4, false, {}, {9, flagged(9, false), 27}, false, false, "", zaba, 4, false, {9, flagged(9, false), 27}, false},
      {"home end keep selection", zaba, 2, true, {}, {35}, false, false, "", zaba, 4, true, {}, false},
      {"password ctrl c passes on", "geslo", 5, false, {}, {67, flagged(67, true)}, false, true, "old", "geslo", 5, false, {67, flagged(67, true)}, false},
      {"password ctrl v works", "", 0, false, {}, {flagged(86, true)}, false, true, "\xC5\xA1ifra", "\xC5\xA1ifra", 5, false, {}, false},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.ctrl = c.ctrl;
    host.clip = c.clip;
    std::string text = c.text;
    TextEditState st{c.caret, c.select_all};
    // Characters come after the keys here, as they would in the next frame.
    std::vector<std::uint32_t> keys = c.keys;
    // The list is changed in place, hence the copy of the row's keys above.
    const bool enter = edit_keys(text, st, keys, c.password, host);
    // The order matters for the select-all rows: typed first, 'z' would go in at caret 2 and the
    // selection would come too late to replace anything.
    edit_type(text, st, c.chars);
    EXPECT_EQ(text, c.out) << c.name;
    EXPECT_EQ(st.caret, c.out_caret) << c.name;
    EXPECT_EQ(st.select_all, c.out_select) << c.name;
    EXPECT_EQ(keys, c.out_keys) << c.name;
    EXPECT_EQ(enter, c.enter) << c.name;
  }
}

TEST(TextEdit, CtrlCCopiesTheWholeTextWhateverTheSelection) {
  FakeHost host;
  std::string text = "ra\xC4\x8Dunalnik";
  // The caret is inside the word and nothing is selected, yet the whole text must reach the
  // clipboard.
  TextEditState st{3, false};
  std::vector<std::uint32_t> keys = {67, flagged(67, true)};
  edit_keys(text, st, keys, false, host);
  EXPECT_EQ(host.clip, text);
  EXPECT_EQ(host.copies, 1);  // one copy per press, not one per entry
  // The flagged entry did the copy and was taken out; the plain one stays, since live Ctrl is off.
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{67}));
}

// A click's caret: the nearer edge of the character under x, with characters of
// uneven widths (10, 4, 20, 6, ...), measured a few times even on a long text.
TEST(TextEdit, NearestCharEdgeTakesTheNearerEdgeWithFewMeasurements) {
  // The edges lie at 0, 10, 14, 34 and 40, so the middles are 5, 12, 24 and 37. A click exactly on
  // a middle takes the right edge: 4.9 gives 0 and 5 gives 1.
  const std::vector<float> widths = {10, 4, 20, 6};
  std::size_t calls = 0;
  // Width of the first n characters; each call counts as one measurement.
  const auto prefix = [&](std::size_t n) {
    ++calls;
    float w = 0;
    for (std::size_t i = 0; i < n; ++i) w += widths[i % widths.size()];
    return w;
  };
  const struct {
    float x;
    std::uint64_t caret;
  } cases[] = {{-5, 0}, {0, 0}, {4.9f, 0}, {5, 1}, {11.9f, 1}, {12, 2}, {23.9f, 2}, {24, 3},
               {36.9f, 3}, {37, 4}, {40, 4}, {1000, 4}};
  for (const auto& c : cases) EXPECT_EQ(nearest_char_edge(4, prefix, c.x), c.caret) << c.x;
  // With no characters the only edge is 0, whatever x is.
  EXPECT_EQ(nearest_char_edge(0, prefix, 10), 0u);

  // 100,000 characters of 40 per 4: the 50,001st character's middle.
  const std::size_t n = 100000;
  // The same repeating widths in closed form: whole groups of four give 40 each, then the rest is
  // added. No loop is needed for a long prefix.
  const auto long_prefix = [&](std::size_t k) {
    ++calls;
    return float(k / 4 * 40) + (k % 4 > 0 ? 10.0f : 0) + (k % 4 > 1 ? 4.0f : 0) + (k % 4 > 2 ? 20.0f : 0);
  };
  // Drops the calls of the short cases, so the limit below covers just the two long searches.
  calls = 0;
  // 50,000 characters end at 50,000 / 4 * 40 = 500,000 and the next one is 10 wide, so its middle
  // is 500,005. The two clicks fall just either side of it.
  EXPECT_EQ(nearest_char_edge(n, long_prefix, 500000 + 4.9f), 50000u);
  EXPECT_EQ(nearest_char_edge(n, long_prefix, 500000 + 5.1f), 50001u);
  // Fewer than 80 calls for both searches rules out a walk over the characters; halving 100,000
  // takes about 17 steps.
  EXPECT_LT(calls, 2u * 40);
}

}  // namespace
}  // namespace vv::kit
