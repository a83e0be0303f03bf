// The package record's decoders (base64, hex, DER signature) and SHA-256,
// whose piecewise form must equal the one-shot digest.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sha256/sha256.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (auto b = sha256::base64_decode(text)) fuzz::require(b->size() <= text.size(), "base64 shrinks");
  if (auto h = sha256::hex_decode(text)) fuzz::require(h->size() * 2 <= text.size(), "hex halves");
  (void)sha256::der_signature_to_raw(std::vector<std::uint8_t>(data, data + size));

  // An empty view has no data pointer at all.
  fuzz::require(sha256::digest(std::string_view{}) == sha256::digest(text.substr(0, 0)), "empty digests agree");
  const sha256::Digest whole = sha256::digest(text);
  FuzzedDataProvider in(data, size);
  sha256::State s = sha256::init();
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = std::min<std::size_t>(in.ConsumeIntegralInRange<std::size_t>(0, 130), size - at);
    sha256::update(s, n == 0 ? nullptr : data + at, n);
    at += n;
    if (in.remaining_bytes() == 0 && at < size) {
      sha256::update(s, data + at, size - at);
      at = size;
    }
  }
  fuzz::require(sha256::finish(s) == whole, "piecewise digest equals one-shot");
  return 0;
}
