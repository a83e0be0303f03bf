// The direct path's own readers of outside input: data-channel chunks fed in
// sequence (the buffer never outgrows its total), STUN answers, trickled
// candidates and the offer's mid.
#include <string>

#include "fuzz_input.h"
#include "p2p/chunk_reassembly.h"
#include "p2p/signalling.h"
#include "p2p/stun_binding.h"

using namespace vv;
using namespace vv::p2p;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::as_text(data, size);
  if (auto h = decode_chunk(in))
    fuzz::require(h->piece.data() == in.data() + chunk_header_length && h->piece.size() + chunk_header_length == size,
                  "the piece is the rest of the chunk");
  // The input as a run of chunks separated by "|||".
  ReassemblyState s;
  std::size_t pos = 0;
  while (pos <= in.size()) {
    std::size_t end = in.find("|||", pos);
    if (end == std::string_view::npos) end = in.size();
    auto done = reassemble_chunk(s, in.substr(pos, end - pos));
    fuzz::require(s.buffer.size() <= s.total || !s.in_progress, "buffer within its total");
    if (done) fuzz::require(done->size() >= 1 && done->size() <= max_chunked_message, "message within the limits");
    pos = end + 3;
  }
  StunTxid id{};
  if (size >= 20) std::copy(data + 8, data + 20, id.begin());
  (void)read_binding_response(in, id);
  if (auto c = trickle_candidate(in)) fuzz::require(!c->empty() && c->size() <= max_trickle_candidate, "candidate length");
  (void)trickle_log_words(in.substr(0, 4096));
  (void)offer_mid(in);
  (void)normalised_candidate(in.substr(0, 4096));
  return 0;
}
