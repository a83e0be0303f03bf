// The outgoing queue's rules: newest-wins slots, order of precedence, the
// dry-run filter.
#include <gtest/gtest.h>

#include "session/outgoing_queue.h"

namespace vv::session {
namespace {

// Takes until the queue returns nothing. An empty message is still a value, so it is collected and
// doesn't end the loop.
std::vector<MessageBytes> drain(OutgoingQueue& q) {
  std::vector<MessageBytes> out;
  while (auto m = queue_take(q)) out.push_back(std::move(*m));
  return out;
}

// An acknowledgement leaves first, then the FIFO in its order, and the pointer move last, although
// it was set before everything else here. Each slot holds one message, so ack 1 and the move to
// 1,1 are lost on purpose: the newer one says all that is needed.
TEST(OutgoingQueue, AcknowledgementsAndMovesAreNewestWinsAndTakenInPrecedence) {
  OutgoingQueue q;
  queue_set_move(q, encode_pointer_move(1, 1));
  queue_push(q, encode_action(3, 0));
  queue_push(q, encode_frame_ack(1));
  queue_push(q, encode_key(0x1E, 0));
  queue_push(q, encode_frame_ack(2));  // replaces the first, unsent
  queue_set_move(q, encode_pointer_move(9, 9));
  queue_push(q, "");  // an empty message keeps its place in the FIFO
  EXPECT_EQ(drain(q), (std::vector<MessageBytes>{encode_frame_ack(2), encode_action(3, 0), encode_key(0x1E, 0), "",
                                                 encode_pointer_move(9, 9)}));
  EXPECT_TRUE(queue_empty(q));
}

// Only queue_set_move uses the slot. A move given to queue_push is an ordinary message, so two of
// them both go out.
TEST(OutgoingQueue, PointerMovesQueuedAsMessagesKeepTheirOrder) {
  OutgoingQueue q;
  queue_push(q, encode_pointer_move(1, 2));
  queue_push(q, encode_pointer_move(3, 4));
  EXPECT_EQ(drain(q).size(), 2u);
}

TEST(OutgoingQueue, ClearEmptiesTheFifoAndBothSlots) {
  OutgoingQueue q;
  queue_push(q, encode_frame_ack(1));
  queue_push(q, encode_action(5, 50));
  queue_set_move(q, encode_pointer_move(1, 1));
  queue_clear(q);
  EXPECT_TRUE(queue_empty(q));
  EXPECT_FALSE(queue_take(q));
}

// Old voice is worthless once late, so new blocks are refused while a full second waits. Only
// voice is counted: the key still gets in, and each voice block taken makes room for one more.
TEST(OutgoingQueue, VoiceBeyondOneSecondOfBacklogIsDroppedAndOtherMessagesStillQueue) {
  OutgoingQueue q;
  const MessageBytes voice = encode_message(0x91, std::string(640, '\x7f'));
  for (std::size_t i = 0; i < outgoing_voice_limit; ++i) EXPECT_EQ(queue_push(q, voice), PushOutcome::Queued);
  EXPECT_EQ(queue_push(q, voice), PushOutcome::VoiceDropped);
  EXPECT_EQ(queue_push(q, encode_key(0x1E, 0)), PushOutcome::Queued);  // input still goes
  EXPECT_EQ(q.fifo.size(), outgoing_voice_limit + 1);
  ASSERT_TRUE(queue_take(q));  // one block sent: room for the next one
  EXPECT_EQ(queue_push(q, voice), PushOutcome::Queued);
  EXPECT_EQ(queue_push(q, voice), PushOutcome::VoiceDropped);
  const auto sent = drain(q);
  EXPECT_EQ(sent.size(), outgoing_voice_limit + 1);
  // One block was taken, so the blocks left from the first round fill the places before this
  // index, and the block added later comes after the key.
  EXPECT_EQ(sent[outgoing_voice_limit - 1], encode_key(0x1E, 0));  // order kept
  // Drained: a whole second of voice fits again.
  for (std::size_t i = 0; i < outgoing_voice_limit; ++i) EXPECT_EQ(queue_push(q, voice), PushOutcome::Queued);
}

// The limit is in bytes, not messages, since one picture weighs as much as thousands of keys. The
// first refusal has its own outcome so that a stall can be reported once; those after it return
// Refused.
TEST(OutgoingQueue, AStalledRelayFillsTheFifoOnlyToItsByteLimit) {
  OutgoingQueue q;
  const MessageBytes picture = encode_message(kind_byte(SessionMessageKind::ClipboardImageOut), std::string((std::size_t{1} << 20) - 1, 'p'));
  std::size_t queued = 0;
  PushOutcome last;
  while ((last = queue_push(q, picture)) == PushOutcome::Queued) ++queued;
  EXPECT_EQ(last, PushOutcome::FirstRefused);
  // Whole pictures only: one that would pass the limit is refused as a whole, never cut.
  EXPECT_EQ(queued, outgoing_byte_limit / picture.size());
  EXPECT_TRUE(q.refusing);
  // Only the first refusal is reported; a flood of later ones is not.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(queue_push(q, picture), PushOutcome::Refused);
  EXPECT_EQ(q.fifo.size(), queued);
  EXPECT_LE(q.fifo_bytes, outgoing_byte_limit);
  // The newest-wins slots still take their message while the FIFO is full.
  EXPECT_EQ(queue_push(q, encode_frame_ack(7)), PushOutcome::Queued);
  queue_set_move(q, encode_pointer_move(2, 2));
  EXPECT_EQ(queue_take(q), encode_frame_ack(7));
  // A small message fits into the room one sent picture leaves.
  ASSERT_TRUE(queue_take(q));
  EXPECT_EQ(queue_push(q, encode_key(0x1E, 0)), PushOutcome::Queued);
  const auto sent = drain(q);
  // Of the queued pictures one was taken, so queued - 1 remain; the key and the move bring it to
  // queued + 1.
  EXPECT_EQ(sent.size(), queued + 1);  // the rest of the pictures, the key, the move
  EXPECT_EQ(sent.back(), encode_pointer_move(2, 2));
  // Every take has to subtract what its push added, or the queue would slowly fill up with bytes
  // that are gone.
  EXPECT_EQ(q.fifo_bytes, 0u);
  // Emptied: a later stall is reported again.
  while ((last = queue_push(q, picture)) == PushOutcome::Queued) {
  }
  EXPECT_EQ(last, PushOutcome::FirstRefused);
  // Clearing must reset the byte count along with the messages, or the push below would still be
  // refused.
  queue_clear(q);
  EXPECT_EQ(q.fifo_bytes, 0u);
  EXPECT_EQ(queue_push(q, picture), PushOutcome::Queued);
}

// Actions share one kind byte, so the filter has to read the byte after it: 3, 4, 5 and 7 only
// change the view and pass, while 1 and 12 act on the computer and are held. An action without
// that second byte is held too, since it can't be shown to be harmless.
TEST(OutgoingQueue, DryRunHoldsBackInputButNotTheViewActions) {
  struct Case {
    const char* name;
    MessageBytes m;
    bool held;
  } cases[] = {
      {"key frame", encode_action(3, 0), false},
      {"monitor", encode_action(4, 255), false},
      {"quality", encode_action(5, 70), false},
      {"frame rate", encode_action(7, 30), false},
      {"ctrl+alt+del", encode_action(1, 0), true},
      {"restart", encode_action(12, 0), true},
      {"1-byte action", std::string("\x87"), true},
      {"button", encode_mouse_button(1, 1, 0, 1), true},
      {"wheel", encode_wheel(120, false), true},
      {"key", encode_key(0x1C, 0), true},
      {"type out", encode_message(0x85, "abc"), true},
      {"clipboard text", encode_message(0x86, "x"), true},
      {"chat", encode_message(0x8B, "x"), true},
      {"drawing", encode_drawing_clear(), true},
      {"terminal open", encode_message(0x92, ""), true},
      {"terminal line", encode_message(0x93, "dir"), true},
      {"terminal close", encode_message(0x94, ""), true},
      {"pointer move", encode_pointer_move(5, 5), false},
      {"ack", encode_frame_ack(3), false},
      {"view settings", encode_view_settings(3), false},
      {"voice", encode_message(0x91, "\x7f"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dry_run_holds_back(c.m), c.held) << c.name;
}

// Numbers of two bytes go lowest byte first: 300 is 44 + 1 x 256 and appears as 44, 1. Bytes above
// 127 are printed as unsigned, so 0x87 gives 135 and not a negative number.
TEST(OutgoingQueue, InputFrameLineListsEveryByteInDecimal) {
  EXPECT_EQ(input_frame_line(encode_mouse_button(300, 2, 1, 0)), "input frame [130, 44, 1, 2, 0, 1, 0]");
  EXPECT_EQ(input_frame_line(std::string("\x87")), "input frame [135]");
}

}  // namespace
}  // namespace vv::session
