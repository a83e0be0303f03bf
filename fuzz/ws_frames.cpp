// WebSocket frames from a server, arriving in pieces of fuzzed sizes.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_input.h"
#include "net/ws_frames.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 256);
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  net::WsParser parser;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    parser.feed(std::string_view(bytes).substr(at, piece));
    for (;;) {
      auto next = parser.next();
      if (!next) return 0;  // a protocol violation ends the connection
      if (!*next) break;
      fuzz::require((*next)->data.size() <= net::kMaxWsMessage, "message limit");
    }
  }
  return 0;
}
