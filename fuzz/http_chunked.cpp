// Chunked reply bodies, fed in pieces of fuzzed sizes with a fuzzed body limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "api/http_message.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t max_out = in.ConsumeIntegralInRange<std::size_t>(0, 1 << 16);
  const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string body = in.ConsumeRemainingBytesAsString();
  api::ChunkedDecoder decoder;
  std::string out, pending;
  for (std::size_t at = 0; at < body.size() && !decoder.done();) {
    // append stops at the end of the body, so 10 bytes in pieces of 4 arrive as 4, 4 and 2.
    pending.append(body, at, piece);
    at += piece;
    auto used = decoder.feed(pending, out, max_out);
    if (!used) return 0;
    fuzz::require(*used <= pending.size(), "consumed no more than given");
    fuzz::require(out.size() <= max_out, "body limit");
    // Only what the decoder consumed is dropped. The unread tail stays in front of the next piece,
    // so a chunk header split between pieces is seen whole later.
    pending.erase(0, *used);
  }
  return 0;
}
