// The reply loop of the HTTP client and the WebSocket handshake: bytes arrive
// in pieces of any size, the head is taken off once it is whole (interim
// replies dropped), the rest stays for the body, and a handshake reply is
// judged against the key that was sent.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_input.h"
#include "net/http_message.h"
#include "net/ws_frames.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 4096);
  const std::string key = in.ConsumeBytesAsString(24);
  const std::string wire = in.ConsumeRemainingBytesAsString();
  std::string buf;
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    buf.append(wire, at, piece);
    const std::size_t before = buf.size();
    auto head = net::take_reply_head(buf);
    if (!head) {
      fuzz::require(!head.error().message.empty(), "an error names its cause");
      return 0;
    }
    if (!head.value()) {
      fuzz::require(buf.size() <= before && buf.size() <= net::kMaxHeadBytes, "waiting stays within the head limit");
      continue;
    }
    fuzz::require(buf.size() < before, "a taken head leaves the buffer");
    const net::ResponseHead& h = *head.value();
    fuzz::require(h.status < 100 || h.status >= 200 || h.status == 101, "interim replies are dropped");
    if (net::check_upgrade_reply(h, key)) fuzz::require(h.status == 101, "only 101 opens a WebSocket");
    return 0;
  }
  return 0;
}
