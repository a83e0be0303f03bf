// Session messages from an agent: every decoder on the same bytes, and the
// tile framing never hands out an image that reaches past the message.
#include <string>

#include "fuzz_input.h"
#include "session/outgoing_queue.h"
#include "session/session_messages.h"

using namespace vv;
using namespace vv::session;

// Each decoder gets the whole input whatever its first byte is, so it also meets messages meant
// for another. Tiles and signal texts are checked against the input's bounds and size; the other
// results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view m = fuzz::as_text(data, size);
  (void)incoming_minimum_length(size ? data[0] : 0);
  (void)decode_screen(m);
  if (auto t = decode_tiles(m)) {
    fuzz::require(t->tiles.size() <= t->count, "no more tiles than counted");
    // Catches images that each lie inside the message but together claim more than it holds: two
    // tiles of 10 and 20 bytes need 7 + 24 + 30 = 61.
    std::size_t total = 7 + 12 * t->tiles.size();
    for (const auto& tile : t->tiles) {
      total += tile.image.size();
      fuzz::require(tile.image.data() >= m.data() && tile.image.data() + tile.image.size() <= m.data() + m.size(),
                    "tile image inside the message");
    }
    fuzz::require(total <= size, "tiles fit the message");
  }
  (void)decode_status(m);
  (void)decode_cursor_shape(m);
  (void)decode_cursor_position(m);
  (void)decode_h264(m);
  (void)decode_text(m);
  (void)decode_payload(m);
  (void)decode_audio(m);
  (void)decode_forward_data(m);
  (void)decode_forward_close(m);
  (void)decode_camera(m);
  (void)decode_direct_path(m);
  // A 10-byte message must give 8 bytes of text.
  if (auto s = decode_signal(m)) fuzz::require(s->text.size() + 2 == size, "signal text is the rest");
  (void)decode_relay_mode(m);
  (void)dry_run_holds_back(m);
  (void)input_frame_line(m.substr(0, 64));
  return 0;
}
