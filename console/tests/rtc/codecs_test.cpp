// The stack's pure codecs: STUN, candidates, session descriptions, DCEP.
#include <gtest/gtest.h>

#include "rtc/candidate.h"
#include "rtc/crypto.h"
#include "rtc/dcep.h"
#include "rtc/dtls_hello.h"
#include "rtc/sdp.h"
#include "rtc/stun_message.h"

namespace vv::rtc {
namespace {

// Builds binary text from int values, so bytes above 0x7F need no cast at the call and zero bytes
// are kept, where a plain C string would end at the first one.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// RFC 5769's sample request (2.1): integrity and fingerprint with its password.
const std::string rfc5769_request =
    bytes({0x00, 0x01, 0x00, 0x58, 0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01, 0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87,
           0xdf, 0xae, 0x80, 0x22, 0x00, 0x10, 0x53, 0x54, 0x55, 0x4e, 0x20, 0x74, 0x65, 0x73, 0x74, 0x20, 0x63, 0x6c,
           0x69, 0x65, 0x6e, 0x74, 0x00, 0x24, 0x00, 0x04, 0x6e, 0x00, 0x01, 0xff, 0x80, 0x29, 0x00, 0x08, 0x93, 0x2f,
           0xf9, 0xb1, 0x51, 0x26, 0x3b, 0x36, 0x00, 0x06, 0x00, 0x09, 0x65, 0x76, 0x74, 0x6a, 0x3a, 0x68, 0x36, 0x76,
           0x59, 0x20, 0x20, 0x20, 0x00, 0x08, 0x00, 0x14, 0x9a, 0xea, 0xa7, 0x0c, 0xbf, 0xd8, 0xcb, 0x56, 0x78, 0x1e,
           0xf2, 0xb5, 0xb2, 0xd3, 0xf2, 0x49, 0xc1, 0xb5, 0x71, 0xa2, 0x80, 0x28, 0x00, 0x04, 0xe5, 0x7a, 0x3b, 0xcf});

TEST(Stun, PublishedSampleChecksAndAWrongKeyFails) {
  auto m = parse_stun(rfc5769_request);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, stun::binding_request);
  EXPECT_TRUE(fingerprint_ok(*m));
  EXPECT_TRUE(integrity_ok(*m, "VOkJxbRl1RmTxUk/WvJxBt", &hmac_sha1));
  // Only the case of the last letter differs from the right password.
  EXPECT_FALSE(integrity_ok(*m, "VOkJxbRl1RmTxUk/WvJxBT", &hmac_sha1));
  EXPECT_EQ(attr_u32(find_attr(*m, stun::priority)), 0x6e0001ffu);
  // The attribute's length is 9, and the three filler bytes that round it up to 12 must not show
  // in the value.
  EXPECT_EQ(find_attr(*m, stun::username)->value, "evtj:h6vY");
  std::string flipped = rfc5769_request;
  // Byte 30 lies inside the text of the first attribute (20 bytes of message header, 4 of
  // attribute header, then the seventh letter). The structure stays whole, so the message still
  // parses and only the checksum can notice.
  flipped[30] ^= 1;
  auto f = parse_stun(flipped);
  ASSERT_TRUE(f);
  EXPECT_FALSE(fingerprint_ok(*f));
}

TEST(Stun, WriterRoundTripsThroughTheReader) {
  const TransactionId id = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  StunWriter w(stun::binding_success, id);
  w.add_xor_address(SocketAddr{0xC0000201, 50000});
  // The code travels as a hundreds digit and a remainder, 4 and 87, which the reader joins to 487
  // again.
  w.add_error(487, "Role Conflict");
  const std::string text = w.finish(std::string_view("pass"), &hmac_sha1);
  auto m = parse_stun(text);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->txid, id);
  EXPECT_TRUE(fingerprint_ok(*m));
  EXPECT_TRUE(integrity_ok(*m, "pass", &hmac_sha1));
  EXPECT_EQ(attr_xor_address(find_attr(*m, stun::xor_mapped_address)), (SocketAddr{0xC0000201, 50000}));
  EXPECT_EQ(error_number(*m), 487);
}

TEST(Stun, MalformedHeadersAndAttributesAreRefused) {
  // The smallest message the writer makes here: the 20-byte header and an 8-byte fingerprint. It
  // must parse itself, so that each refusal below is owed to the one change made to it.
  const std::string ok = StunWriter(stun::binding_request, TransactionId{}).finish(std::nullopt, nullptr);
  ASSERT_TRUE(parse_stun(ok));
  std::string long_attr = ok;
  long_attr[22] = 0x7F;  // the fingerprint's length runs past the end
  std::string bad_length = ok;
  // The header's length field says 4 while 8 bytes follow it.
  bad_length[3] = 4;
  std::string rtp = ok;
  // A STUN message starts with two zero bits. 0x80 sets the top one, as an RTP packet's first byte
  // does.
  rtp[0] = static_cast<char>(0x80);
  // 19 bytes is one short of a full header.
  for (const auto& d : {long_attr, bad_length, rtp, ok.substr(0, 19), std::string()}) EXPECT_FALSE(parse_stun(d));
}

TEST(Candidates, ReadAndWrittenBackTheSame) {
  // The rows that parse are UDP, component 1, with a numeric IPv4 address and a port other than 0.
  // The type is compared only for those, so the {} in the refused rows is filler.
  struct Case {
    const char* text;
    bool parses;
    CandidateType type;
  } cases[] = {
      {"candidate:842163049 1 udp 1677729535 203.0.113.5 46154 typ srflx raddr 192.0.2.4 rport 46154 generation 0",
       true, CandidateType::ServerReflexive},
      {"a=candidate:1 1 UDP 2130706431 192.0.2.4 5000 typ host", true, CandidateType::Host},
      {"candidate:1 1 udp 1 192.0.2.4 5000 typ prflx", true, CandidateType::PeerReflexive},
      {"candidate:1 1 udp 1 192.0.2.4 5000 typ relay raddr 0.0.0.0 rport 0", true, CandidateType::Relayed},
      {"candidate:1 1 tcp 1 192.0.2.4 5000 typ host tcptype passive", false, {}},
      {"candidate:1 2 udp 1 192.0.2.4 5000 typ host", false, {}},
      {"candidate:1 1 udp 1 abcd.local 5000 typ host", false, {}},
      {"candidate:1 1 udp 1 2001:db8::1 5000 typ host", false, {}},
      {"candidate:1 1 udp 1 192.0.2.4 0 typ host", false, {}},
      {"candidate:1 1 udp 1 192.0.2.256 5000 typ host", false, {}},
      {"candidate:1 1 udp 1 192.0.2.4 5000 typ weird", false, {}},
      {"candidate:1 1 udp 1 192.0.2.4 5000", false, {}},
      {"ice-ufrag:abcd", false, {}},
  };
  for (const auto& c : cases) {
    auto got = parse_candidate(c.text);
    ASSERT_EQ(got.has_value(), c.parses) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->type, c.type) << c.text;
    // Compared as parsed values, not as text: the input may carry an "a=" prefix, an upper-case
    // UDP or an extra such as generation, which the written form need not repeat.
    auto again = parse_candidate(candidate_text(*got));
    ASSERT_TRUE(again) << c.text;
    EXPECT_EQ(again->addr, got->addr);
    EXPECT_EQ(again->priority, got->priority);
    EXPECT_EQ(again->related, got->related);
  }
  // 126 x 2^24 for a host + 65535 x 2^8 for the local preference + 255 for component 1 =
  // 2130706431.
  EXPECT_EQ(candidate_priority(CandidateType::Host, 65535), 2130706431u);
  // The smaller priority of the two weighs most: 10 beats 5, although both pairs have a 20.
  EXPECT_GT(pair_priority(10, 20), pair_priority(20, 5));
  // With the same two numbers only the last bit is left, set when the first argument is the
  // larger. It keeps the mirrored pairs from being equal.
  EXPECT_EQ(pair_priority(20, 10) - pair_priority(10, 20), 1u);
}

// An answer as a browser-like peer writes it.
const char* answer_text =
    "v=0\r\n"
    "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0\r\n"
    "a=fingerprint:sha-256 "
    "6B:8B:5D:EA:59:04:20:23:29:C8:87:1C:CD:01:50:4A:A1:88:1F:ED:A3:56:A9:21:0F:2D:5D:93:BB:59:00:0F\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=candidate:1 1 UDP 2130706431 198.51.100.2 5000 typ host\r\n"
    "a=candidate:2 1 TCP 2105524479 198.51.100.2 9 typ host tcptype active\r\n"
    "a=ice-ufrag:Ab12\r\n"
    "a=ice-pwd:aaaaaaaaaaaaaaaaaaaaaaaa\r\n"
    "a=setup:active\r\n"
    "a=mid:0\r\n"
    "a=sctp-port:5001\r\n"
    "a=max-message-size:65536\r\n";

TEST(SessionDescriptions, AnswerIsReadAndOurOfferReadsBack) {
  auto d = parse_description(answer_text);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->ice_ufrag, "Ab12");
  EXPECT_EQ(d->setup, DtlsSetup::Active);
  // The answer deliberately names 5001 and not the customary 5000, so a reader that ignored the
  // line and used a default would fail.
  EXPECT_EQ(d->sctp_port, 5001);
  EXPECT_EQ(d->fingerprint[0], 0x6B);
  EXPECT_EQ(d->fingerprint[31], 0x0F);
  // The TCP candidate is left out without making the whole description unusable.
  ASSERT_EQ(d->candidates.size(), 1u);
  EXPECT_EQ(d->candidates[0].addr.port, 5000);

  Description mine = *d;
  mine.setup = DtlsSetup::ActPass;
  auto back = parse_description(render_description(mine));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fingerprint, d->fingerprint);
  EXPECT_EQ(back->ice_pwd, d->ice_pwd);
  EXPECT_EQ(back->candidates.size(), 1u);
}

TEST(SessionDescriptions, UnusableAnswersAreRefused) {
  const std::string good = answer_text;
  // Both helpers change the first match only. If the text is not found, erase and replace throw on
  // npos, so a misspelt case fails the test instead of quietly checking the good answer.
  auto without = [&](const std::string& line) {
    std::string t = good;
    t.erase(t.find(line), line.size());
    return t;
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const std::string cases[] = {
      without("a=ice-ufrag:Ab12\r\n"),
      without("a=setup:active\r\n"),
      replaced("a=fingerprint:sha-256", "a=fingerprint:sha-1"),
      replaced("m=application 9", "m=application 0"),
      replaced("UDP/DTLS/SCTP", "RTP/AVP"),
      replaced("a=ice-pwd:aaaaaaaaaaaaaaaaaaaaaaaa", "a=ice-pwd:short"),
      good + "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n",
      replaced("a=setup:active", "a=setup:holdconn"),
      std::string("garbage"),
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_description(c)) << c;
  // Only the first line ending is replaced, so this answer mixes a bare newline with CR LF and
  // must still be read.
  EXPECT_TRUE(parse_description(replaced("\r\n", "\n")));
}

TEST(Dcep, OpenAndAckBytes) {
  DcepOpen o;
  o.label = "kx-media";
  const std::string m = encode_dcep_open(o);
  // Type 3 comes first; the last four header bytes are two lengths, 8 for the label and 0 for the
  // protocol, and the label follows at byte 12.
  EXPECT_EQ(m, bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}) + "kx-media");
  auto back = parse_dcep_open(m);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->label, "kx-media");
  // The size must be exactly 12 + 8 + 0 = 20 bytes: one byte less or one more is refused.
  EXPECT_FALSE(parse_dcep_open(m.substr(0, m.size() - 1)));
  EXPECT_FALSE(parse_dcep_open(m + "x"));
  EXPECT_TRUE(is_dcep_ack(encode_dcep_ack()));
}

}  // namespace
}  // namespace vv::rtc

namespace vv::rtc {
namespace {

// One DTLS record holding one ClientHello fragment.
std::string hello_fragment(std::uint64_t record_seq, std::uint16_t message_seq, const std::string& body,
                           std::size_t offset, std::size_t length) {
  // Appends the low n bytes of v, highest first, as network order wants; n = 3 gives the 24-bit
  // fields of the handshake header.
  auto put = [](std::string& m, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) m.push_back(static_cast<char>(v >> (8 * i)));
  };
  std::string r = "\x16\xfe\xff";
  put(r, 0, 2);
  put(r, record_seq, 6);
  // The record's length covers the 12-byte handshake header and this fragment only.
  put(r, 12 + length, 2);
  r.push_back(1);
  // The length of the whole message, the same in each fragment. With the offset and the fragment
  // length below it tells the joiner what is still to come.
  put(r, body.size(), 3);
  put(r, message_seq, 2);
  put(r, offset, 3);
  put(r, length, 3);
  r += body.substr(offset, length);
  return r;
}

TEST(DtlsHello, FragmentsAreJoinedIntoOneRecordInAnyOrder) {
  std::string body(245, '\0');
  // 5 is odd, so the 245 byte values are all different and a piece put in the wrong place cannot
  // go unnoticed.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 5 + 1);
  // The joined record is expected with record number 1, in the reversed case too, where the piece
  // that arrives last has number 0.
  const std::string whole = hello_fragment(1, 0, body, 0, 245);
  // 231 + 14 = 245: the two pieces meet without a gap or an overlap.
  const std::string a = hello_fragment(0, 0, body, 0, 231), b = hello_fragment(1, 0, body, 231, 14);
  struct Case {
    const char* name;
    std::vector<std::string> in;
  } cases[] = {
      {"in order", {a, b}},
      {"reversed", {b, a}},
      {"repeated piece", {a, a, b}},
      {"both in one datagram", {a + b}},
  };
  for (const auto& c : cases) {
    HelloAssembly h;
    std::vector<std::string> out;
    // Nothing comes back while a piece is still lacking, so each case must yield exactly one
    // record, the repeated piece included.
    for (const auto& d : c.in)
      if (auto r = join_client_hello(h, d)) out.push_back(*r);
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(out[0], whole) << c.name;
  }
  // Whole hellos and other records pass unchanged; a fragment past the length is dropped.
  HelloAssembly h;
  EXPECT_EQ(join_client_hello(h, whole), whole);
  const std::string alert = "\x15\xfe\xfd" + std::string(10, '\0') + std::string("\x00\x02\x02\x28", 4);
  EXPECT_EQ(join_client_hello(h, alert), alert);
  std::string past = hello_fragment(2, 0, body, 240, 5);
  // The record header takes 13 bytes, and the offset field is bytes 6 to 8 of the handshake
  // header, so this is its low byte. It turns a valid 240 + 5 = 245 into 250 + 5, past the end of
  // the body.
  past[13 + 8] = static_cast<char>(250);  // offset 250 of 245
  EXPECT_FALSE(join_client_hello(h, past).has_value());
}

}  // namespace
}  // namespace vv::rtc
