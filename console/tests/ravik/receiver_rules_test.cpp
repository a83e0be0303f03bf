// The receiver's pipe messages, the card's texts and button, the resets of
// the status reply and the marker.
#include <gtest/gtest.h>

#include "ravik/receiver_rules.h"

namespace vv::ravik {
namespace {

// All five bytes count. BUSY and FAIL end the reading, and so does a message without its closing
// newline, which reads as Stopped. Any other message here that ends in a newline counts as Ready,
// even "busy\n" in lower case.
TEST(ReceiverRules, PipeMessagesOfFiveBytes) {
  const struct {
    std::string_view bytes;
    RunStateValue state;
    bool more;
  } cases[] = {{"BUSY\n", RunStateValue::Busy, false},   {"FAIL\n", RunStateValue::Failed, false},
               {"REDY\n", RunStateValue::Ready, true},   {"BUSY\r", RunStateValue::Stopped, false},
               {"busy\n", RunStateValue::Ready, true},   {"\n\n\n\n\n", RunStateValue::Ready, true}};
  for (const auto& c : cases) {
    const PipeStep s = pipe_step(c.bytes);
    EXPECT_EQ(s.state, c.state) << c.bytes;
    EXPECT_EQ(s.keep_reading, c.more) << c.bytes;
  }
}

// One set of facts is changed step by step, so each check rests on the lines before it and their
// order matters. The error set early on stays set while later facts change the headline. Busy
// shows the button again although a receiver is still held.
TEST(ReceiverRules, TheCardFollowsItsRowsInOrder) {
  CardFacts f;
  f.package_known = true;
  EXPECT_EQ(card_texts(f).headline, "Ravik ni zagnan");
  EXPECT_EQ(card_texts(f).message, "Zaženi ga za ta računalnik.");
  EXPECT_TRUE(start_button_shown(f));
  f.last_error = "Paket sprejemnika je nepopoln.";
  EXPECT_EQ(card_texts(f).message, "Paket sprejemnika je nepopoln.");
  f.start_in_progress = true;
  EXPECT_EQ(card_texts(f).headline, "Zaganjam …");
  EXPECT_FALSE(start_button_shown(f));
  f.start_in_progress = false;
  f.receiver_held = true;
  f.state = RunStateValue::Ready;
  EXPECT_EQ(card_texts(f).headline, "Pripravljen");
  EXPECT_FALSE(start_button_shown(f));
  f.state = RunStateValue::Busy;
  EXPECT_EQ(card_texts(f).headline, "Drug Ravik že teče");
  EXPECT_TRUE(start_button_shown(f));
  f.state = RunStateValue::Stopped;
  EXPECT_EQ(card_texts(f).headline, "Ravik je ustavljen");
  CardFacts none;
  EXPECT_EQ(card_texts(none).headline, "Ravik ni na voljo");
  EXPECT_FALSE(start_button_shown(none));
}

// A null reply stands for a failed request, with its HTTP status beside it. Refused access (401,
// 403) or a reply without "server" forgets the receiver; a 500 keeps it.
TEST(ReceiverRules, RepliesThatForgetTheReceiver) {
  const nlohmann::json offered{{"server", "r"}};
  const nlohmann::json empty = nlohmann::json::object();
  EXPECT_FALSE(status_resets(&offered, 0));
  EXPECT_TRUE(status_resets(&empty, 0));
  EXPECT_TRUE(status_resets(nullptr, 403));
  EXPECT_TRUE(status_resets(nullptr, 401));
  EXPECT_FALSE(status_resets(nullptr, 500));
}

// A line end after the hash is allowed, any further letter is not. Two empty texts do not match,
// so an empty marker proves nothing.
TEST(ReceiverRules, TheMarkerNamesThePackage) {
  const std::string sha(64, 'a');
  EXPECT_TRUE(marker_matches(sha + "\r\n", sha));
  EXPECT_FALSE(marker_matches(sha + "b", sha));
  EXPECT_FALSE(marker_matches("", ""));
  EXPECT_EQ(version_name(sha), std::string(16, 'a'));
}

}  // namespace
}  // namespace vv::ravik
