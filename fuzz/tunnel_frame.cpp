// Tunnel frames from an agent and the port-forward entry a technician types:
// decoding never reads past the message, and what decodes encodes back to
// the same bytes.
#include <string>

#include "fuzz_input.h"
#include "lan/tunnel_frame.h"
#include "session/session_dialog_texts.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view m = fuzz::as_text(data, size);
  if (const auto f = lan::decode_tunnel_frame(m)) {
    fuzz::require(f->payload.size() + lan::tunnel_header_size == size, "payload runs to the end");
    fuzz::require(lan::encode_tunnel_frame(f->kind, f->connection, f->payload) == m, "frame round trip");
    if (const auto o = lan::decode_tunnel_open(f->payload))
      fuzz::require(lan::encode_tunnel_open(f->connection, o->port, o->host).substr(1) == m.substr(1),
                    "open round trip");
  } else {
    fuzz::require(size < lan::tunnel_header_size, "only short messages fail");
  }
  // The dialog's two fields, split at the first line feed.
  const auto cut = m.find('\n');
  const auto request = session::parse_forward_request(m.substr(0, cut), cut == m.npos ? "" : m.substr(cut + 1));
  if (request) fuzz::require(!request->host.empty(), "a forward has a host");
  return 0;
}
