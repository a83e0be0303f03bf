// The connection thread's pure decisions.
#include <gtest/gtest.h>

#include "session/connection_rules.h"
#include "session/session_messages.h"

namespace vv::session {
namespace {

using namespace std::chrono_literals;

// The argument counts the attempts that failed, so the text names the next one: after 1 it says 2.
// The first retry comes after 200 ms, to get past a short hiccup, and the later ones wait 2 s
// without growing further.
TEST(ConnectionRules, ProgressTextsAndRetryWaitsFollowTheAttempts) {
  EXPECT_EQ(connecting_progress(0), "Povezujem se na strežnik …");
  EXPECT_EQ(connecting_progress(1), "Strežnik ne odgovarja, poskus 2 …");
  EXPECT_EQ(connecting_progress(7), "Strežnik ne odgovarja, poskus 8 …");
  EXPECT_EQ(connected_progress(8443), "Povezan na strežnik (vrata 8443). Računalnik pripravlja sliko …");
  EXPECT_EQ(retry_wait(1), 200ms);
  EXPECT_EQ(retry_wait(2), 2000ms);
  EXPECT_EQ(retry_wait(50), 2000ms);
}

// The base is 0x03, and 0x04 joins it only when mf is true and neither tiles_only nor fell_back
// is. The session's bits are added on top: sound and camera turn 0x07 into 0x2F, and voice turns
// 0x03 into 0x13.
TEST(ConnectionRules, FirstViewSettingsWord) {
  struct Case {
    bool mf, tiles_only, fell_back;
    std::uint32_t session_bits, want;
  } cases[] = {
      {true, false, false, 0, 0x07},
      {false, false, false, 0, 0x03},
      {true, true, false, 0, 0x03},
      {true, false, true, 0, 0x03},
      {true, false, false, view_flag_sound | view_flag_camera, 0x2F},
      {false, false, false, view_flag_voice, 0x13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(first_view_settings(c.mf, c.tiles_only, c.fell_back, c.session_bits), c.want) << c.want;
}

// The payload is the number in eight bytes, lowest first. A pong must carry exactly these bytes
// for the ping still pending; a shorter, longer or older one gives no time.
TEST(ConnectionRules, PongsCountOnlyForThePendingPingWithinSixSeconds) {
  const std::string seven = ping_payload(7);
  // The length is given because the text holds zero bytes, at which it would otherwise end.
  ASSERT_EQ(seven, std::string("\x07\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(pong_round_trip(seven, 7, 25ms), 25u);
  EXPECT_EQ(pong_round_trip(seven, 7, 300us), 1u);  // at least 1 ms
  EXPECT_EQ(pong_round_trip(seven, 7, 5999ms), 5999u);
  // Six seconds are already too late; 5999 ms is the longest time that counts.
  EXPECT_FALSE(pong_round_trip(seven, 7, 6s));
  EXPECT_FALSE(pong_round_trip(seven, 7, 7s));
  EXPECT_FALSE(pong_round_trip(seven, 8, 10ms));
  EXPECT_FALSE(pong_round_trip(seven, std::nullopt, 10ms));
  EXPECT_FALSE(pong_round_trip(seven.substr(0, 7), 7, 10ms));
  EXPECT_FALSE(pong_round_trip(seven + "x", 7, 10ms));
}

// The whole text has to be a decimal number from 0 to 255. A plus sign and leading zeros are
// allowed; a minus, a space or a trailing letter is not. Too large a number gives nothing rather
// than wrapping, so 256 doesn't become screen 0.
TEST(ConnectionRules, TestScreenIsAnUnsignedByte) {
  struct Case {
    const char* text;
    std::optional<std::uint8_t> want;
  } cases[] = {{"2", 2}, {"+2", 2}, {"0", 0}, {"255", 255}, {"0255", 255}, {"256", std::nullopt}, {"300", std::nullopt},
               {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_test_screen(c.text), c.want) << c.text;
}

// The close code plays no part: only the exact word does, in lower case and with nothing after it.
// Anything else gives no text.
TEST(ConnectionRules, OnlyTheReasonEndedEndsTheSession) {
  EXPECT_EQ(close_reason_text(1000, "ended"), "Seja je končana.");
  EXPECT_EQ(close_reason_text(4000, "ended"), "Seja je končana.");
  EXPECT_FALSE(close_reason_text(1000, "Ended"));
  EXPECT_FALSE(close_reason_text(1000, ""));
  EXPECT_FALSE(close_reason_text(1001, "ended "));
}

}  // namespace
}  // namespace vv::session
