// The relay's control frames as a session reads them: the pong that answers a
// ping (round trip or nothing) and the close frame (a reason only for "ended"),
// each frame taken apart by the WebSocket parser first.
#include <chrono>
#include <string>

#include "fuzz_input.h"
#include "net/ws_frames.h"
#include "session/connection_rules.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const auto seq = in.take<std::uint64_t>();
  // A clock difference, as the product measures it: never more than days.
  const auto elapsed_ms = in.take<std::uint32_t>();
  const bool pending = (in.take<std::uint8_t>() & 1) != 0;
  const std::string_view frames = in.rest();

  net::WsParser parser;
  parser.feed(frames);
  for (int i = 0; i < 64; ++i) {  // a frame is at least two bytes: the input bounds this anyway
    auto next = parser.next();
    if (!next || !*next) break;
    const net::WsMessage& m = **next;
    if (m.kind == net::WsMessage::Pong) {
      const auto elapsed = std::chrono::milliseconds(elapsed_ms);
      const auto rtt = session::pong_round_trip(m.data, pending ? std::optional(seq) : std::nullopt, elapsed);
      if (rtt) {
        fuzz::require(pending && m.data == session::ping_payload(seq), "a round trip only for the pending ping");
        fuzz::require(elapsed < session::pong_deadline, "a round trip only within the deadline");
        fuzz::require(*rtt >= 1, "a round trip is at least 1 ms");
      }
    } else if (m.kind == net::WsMessage::Close) {
      const auto reason = session::close_reason_text(m.close_code, m.data);
      fuzz::require(reason.has_value() == (m.data == "ended"), "only the reason ended ends a session");
    }
  }
  // The pong payload alone, as the relay sends it.
  const auto rtt = session::pong_round_trip(frames, seq, std::chrono::milliseconds(elapsed_ms));
  fuzz::require(!rtt || frames.size() == 8, "a pong of 8 bytes");
  return 0;
}
