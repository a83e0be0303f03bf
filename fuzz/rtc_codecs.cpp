// The WebRTC stack's readers: STUN messages with their integrity and
// fingerprint checks, candidates, session descriptions and DCEP messages.
#include <string>

#include "fuzz_input.h"
#include "rtc/candidate.h"
#include "rtc/dcep.h"
#include "rtc/dtls_hello.h"
#include "rtc/sdp.h"
#include "rtc/stun_message.h"

using namespace vv;
using namespace vv::rtc;

namespace {

// A stand-in keyed hash: the checks' framing is what is fuzzed here.
std::array<std::uint8_t, 20> fake_hmac(std::string_view key, std::string_view data) {
  std::array<std::uint8_t, 20> out{};
  for (std::size_t i = 0; i < data.size(); ++i) out[i % 20] ^= static_cast<std::uint8_t>(data[i]);
  for (std::size_t i = 0; i < key.size(); ++i) out[i % 20] += static_cast<std::uint8_t>(key[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::as_text(data, size);
  if (auto m = parse_stun(in)) {
    for (const auto& a : m->attrs)
      fuzz::require(a.value.data() >= in.data() && a.value.data() + a.value.size() <= in.data() + in.size(),
                    "attribute inside the message");
    (void)integrity_ok(*m, "key", &fake_hmac);
    (void)fingerprint_ok(*m);
    (void)attr_xor_address(find_attr(*m, stun::xor_mapped_address));
    (void)attr_u64(find_attr(*m, stun::ice_controlling));
    (void)error_number(*m);
  }
  if (auto c = parse_candidate(in)) {
    auto again = parse_candidate(candidate_text(*c));
    fuzz::require(again.has_value() && again->addr == c->addr && again->priority == c->priority, "candidate round trip");
  }
  if (auto d = parse_description(in)) {
    fuzz::require(d->candidates.size() <= 64, "bounded candidates");
    fuzz::require(parse_description(render_description(*d)).has_value(), "description round trip");
  }
  // DTLS datagrams separated by "|||": a joined ClientHello is one whole record.
  HelloAssembly hello;
  std::size_t pos = 0;
  while (pos <= in.size()) {
    std::size_t end = in.find("|||", pos);
    if (end == std::string_view::npos) end = in.size();
    if (auto d = join_client_hello(hello, in.substr(pos, end - pos)))
      fuzz::require(d->size() <= 16384 + 25 || d->size() == end - pos, "joined hello bounded");
    pos = end + 3;
  }
  (void)parse_dcep_open(in);
  (void)is_dcep_ack(in);
  return 0;
}
