// The text field's editing engine: typed characters, keys and pasted text
// from the clipboard, in any order, on any starting text.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "kit/text_edit.h"

using namespace vv;

namespace {
// Runs up to 64 editing steps chosen by the input on one text and one state, so each step starts
// from what the earlier ones left. The host answers for the keyboard and keeps the clipboard as a
// plain string, so text set in one key step can be read back in a later one. Appending and
// removing characters are not given the state, so the caret can be left past the end of the text.
struct Host : kit::TextEditHost {
  bool ctrl = false;
  std::string clipboard;
  bool ctrl_live() override { return ctrl; }
  std::string clipboard_text() override { return clipboard; }
  void set_clipboard_text(std::string_view text) override { clipboard = std::string(text); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::string text = in.ConsumeRandomLengthString(256);
  Host host;
  host.clipboard = in.ConsumeRandomLengthString(256);
  kit::TextEditState state;
  // Any 64-bit value, not limited to the text's length.
  state.caret = in.ConsumeIntegral<std::uint64_t>();
  const bool password = in.ConsumeBool();
  // Once the input is used up, every further draw would give the lowest value, so the loop stops
  // early.
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: {
        // Up to four values from the full 32-bit range, including ones that are no Unicode
        // character.
        std::vector<std::uint32_t> chars(in.ConsumeIntegralInRange(0, 4));
        for (auto& c : chars) c = in.ConsumeIntegral<std::uint32_t>();
        kit::edit_type(text, state, chars);
        break;
      }
      case 1: {
        std::vector<std::uint32_t> keys(in.ConsumeIntegralInRange(0, 4));
        for (auto& k : keys) k = in.ConsumeIntegral<std::uint32_t>();
        host.ctrl = in.ConsumeBool();
        (void)kit::edit_keys(text, state, keys, password, host);
        break;
      }
      case 2: {
        const auto i = in.ConsumeIntegral<std::uint64_t>();
        // The two positions are drawn separately, so the first can be the larger.
        const auto [a, b] = kit::char_to_byte_index(text, i, in.ConsumeIntegral<std::uint64_t>());
        fuzz::require(a <= text.size() && b <= text.size(), "byte indexes inside the text");
        (void)kit::prev_word_boundary(text, i);
        (void)kit::next_word_boundary(text, i);
        break;
      }
      case 3: {
        std::vector<std::uint32_t> chars(in.ConsumeIntegralInRange(0, 4));
        for (auto& c : chars) c = in.ConsumeIntegral<std::uint32_t>();
        kit::append_chars(text, chars);
        break;
      }
      case 4: kit::remove_last_char(text); break;
      default:
        (void)kit::password_display(text);
        (void)kit::chars_in_utf16_prefix(text, in.ConsumeIntegral<std::uint16_t>());
        break;
    }
  }
  return 0;
}
