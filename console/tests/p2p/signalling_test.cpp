// Signalling texts of the direct path.
#include <gtest/gtest.h>

#include "p2p/signalling.h"

namespace vv::p2p {
namespace {

TEST(Signalling, TrickledCandidatesMustBeUdpStringsOfBoundedLength) {
  const std::string udp = "candidate:1 1 UDP 2130706431 198.51.100.2 5000 typ host";
  // The filler in the two long cases subtracts 8 because "a b udp " is itself 8 characters, so the
  // candidate text is exactly 2048 or 2049 bytes long. The limit is therefore inclusive and counts
  // the candidate, not the JSON around it.
  struct Case {
    const char* name;
    std::string json;
    bool taken;
  } cases[] = {
      {"udp in capitals", R"({"candidate":")" + udp + R"(","sdpMid":"0"})", true},
      {"lower-case udp", R"({"candidate":"candidate:1 1 udp 1 198.51.100.2 5000 typ host"})", true},
      {"tcp", R"({"candidate":"candidate:1 1 tcp 1 198.51.100.2 5000 typ host"})", false},
      {"empty", R"({"candidate":""})", false},
      {"not a string", R"({"candidate":5})", false},
      {"no object", R"(["candidate"])", false},
      {"not JSON", "candidate:1 1 udp", false},
      {"2048 bytes", R"({"candidate":"a b udp )" + std::string(2048 - 8, 'x') + R"("})", true},
      {"2049 bytes", R"({"candidate":"a b udp )" + std::string(2049 - 8, 'x') + R"("})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(trickle_candidate(c.json).has_value(), c.taken) << c.name;
  // The log text starts at the fifth word, so "candidate:1 1 UDP 2130706431" is dropped. A text
  // with only three words gives an empty string.
  EXPECT_EQ(trickle_log_words(udp), "198.51.100.2 5000 typ host");
  EXPECT_EQ(trickle_log_words("a b udp"), "");
}

TEST(Signalling, ServerReflexiveMessageHasSortedCompactJson) {
  struct Case {
    const char* stack_text;
    const char* candidate;
  } cases[] = {
      {"a=candidate:2 1 udp 100 203.0.113.9 4000 typ srflx\r\n", "candidate:2 1 udp 100 203.0.113.9 4000 typ srflx"},
      {"  a=a=candidate:x", "candidate:x"},
      {"2 1 udp 100 203.0.113.9 4000 typ srflx", "candidate:2 1 udp 100 203.0.113.9 4000 typ srflx"},
  };
  for (const auto& c : cases) {
    const std::string m = srflx_candidate_message(c.stack_text, "0");
    // Keys are in byte order, where the capital L of sdpMLineIndex sorts before the i of sdpMid.
    EXPECT_EQ(m, std::string("\xF2\x03") + R"({"candidate":")" + c.candidate + R"(","sdpMLineIndex":0,"sdpMid":"0"})");
  }
}

TEST(Signalling, MidComesFromTheFirstMidLine) {
  // The spaces around the first mid line are trimmed and the later "1" is ignored. An offer
  // without such a line falls back to "0".
  EXPECT_EQ(offer_mid("v=0\r\nm=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n a=mid:data \r\na=mid:1\r\n"), "data");
  EXPECT_EQ(offer_mid("v=0\r\n"), "0");
  EXPECT_EQ(encode_signal(1, "v=0"), std::string("\xF2\x01v=0"));
}

}  // namespace
}  // namespace vv::p2p
