// The realtime hub's receive loop without the socket: server bytes arrive in
// pieces, the frame parser assembles messages, and each text message is read
// as hub records. A protocol error ends the connection, as on the wire.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_input.h"
#include "net/ws_frames.h"
#include "shell/hub_records.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 1024);
  const std::string wire = in.ConsumeRemainingBytesAsString();
  net::WsParser parser;
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    parser.feed(std::string_view(wire).substr(at, piece));
    for (int messages = 0; messages < 4096; ++messages) {
      auto next = parser.next();
      if (!next) return 0;
      if (!next.value()) break;
      const net::WsMessage& m = *next.value();
      if (m.kind == net::WsMessage::Close) return 0;
      if (m.kind != net::WsMessage::Text) continue;
      const shell::HubMessage hub = shell::parse_hub_message(m.data);
      if (hub.closed) return 0;
    }
  }
  return 0;
}
