// The session record: queueing only while connected, the dry-run path,
// actions, view flags and notices.
#include <gtest/gtest.h>

#include <thread>

#include "remote/session_state.h"
#include "support/test_hooks.h"

namespace vv::remote {
namespace {

// The test's own handle of the event it gives each session.
struct Event {
  // Auto-reset and initially unsignalled, so one successful wait puts it back to unsignalled.
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
  // Polls with a zero timeout. A true result also consumes the signal, so a second call reports
  // only what was signalled after the first.
  bool signalled() const { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }
  // Duplicates the handle so that the session owns and closes its own one. Both refer to the same
  // kernel event, so a signal made through the session shows up in signalled().
  OwnedHandle given() const {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return OwnedHandle(copy);
  }
};

TEST(SessionState, StartsWithThePartsInitialValues) {
  Event ev;
  vv::testing_support::set_hook_variable(L"KX_TEST_SOUND", nullptr);
  auto s = new_session_state(ev.given(), false);
  EXPECT_EQ(get_text(s->status_text), "Povezujem se …");
  EXPECT_EQ(get_text(s->progress_text), "Povezujem se na strežnik …");
  EXPECT_EQ(s->monitor_count.load(), 1u);
  EXPECT_FALSE(s->sound_on.load());
  EXPECT_FALSE(s->connected.load());
  EXPECT_EQ(s->cursor_position.value.x, session::cursor_hidden_x);
  EXPECT_EQ(s->ice->state, 255);
  vv::testing_support::set_hook_variable(L"KX_TEST_SOUND", L"");
  auto with_sound = new_session_state(ev.given(), true);
  EXPECT_TRUE(with_sound->sound_on.load());  // presence alone, an empty value too
  EXPECT_TRUE(with_sound->dry_run_input);
  // Removed again because the variable outlives this test, and later tests in the same process
  // expect sound to start off.
  vv::testing_support::set_hook_variable(L"KX_TEST_SOUND", nullptr);
}

TEST(SessionState, NothingIsQueuedWhileDisconnected) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  queue_message(*s, session::encode_action(3, 0));
  send_action(*s, session::ActionCode::Quality, 80);
  EXPECT_FALSE(take_outgoing(*s));
  // What was offered before this point was dropped rather than held back, since the takes below
  // return only messages queued from here on.
  s->connected = true;
  send_action(*s, session::ActionCode::Quality, 80);
  queue_message(*s, session::encode_frame_ack(1));
  queue_message(*s, session::encode_frame_ack(2));
  // The second acknowledgement replaces the first and overtakes the action queued before both.
  // Order of arrival therefore doesn't hold between acknowledgements and actions.
  EXPECT_EQ(take_outgoing(*s), session::encode_frame_ack(2));
  EXPECT_EQ(take_outgoing(*s), session::encode_action(5, 80));
  EXPECT_FALSE(take_outgoing(*s));
  // An empty message still counts as a message. Callers of take_outgoing must test whether a value
  // is present, not whether the string is empty.
  queue_message(*s, "");
  EXPECT_EQ(take_outgoing(*s), "");
}

TEST(SessionState, DryRunDropsInputEvenWhenConnected) {
  Event ev;
  auto s = new_session_state(ev.given(), true);
  s->connected = true;
  send_action(*s, session::ActionCode::CtrlAltDel, 0);
  queue_message(*s, session::encode_key(0x1E, 0));
  queue_message(*s, std::string("\x87"));
  send_action(*s, session::ActionCode::KeyFrame, 0);
  queue_message(*s, session::encode_pointer_move(1, 1));
  // Five messages were offered and two come out: one action and the pointer move, which passes
  // even in a dry run.
  EXPECT_EQ(take_outgoing(*s), session::encode_action(3, 0));
  EXPECT_EQ(take_outgoing(*s), session::encode_pointer_move(1, 1));
  EXPECT_FALSE(take_outgoing(*s));
}

TEST(SessionState, AStalledRelayStopsTheQueueAtItsLimitAndSaysSoOnce) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  s->connected = true;
  const std::string picture = session::encode_message(0x8D, std::string(std::size_t{4} << 20, 'p'));
  // The limit must lie below these 40 messages for the test to mean anything. If it is raised past
  // that, the loop has to offer more.
  for (int i = 0; i < 40; ++i) queue_message(*s, picture);  // 160 MB offered
  {
    std::lock_guard lock(s->queue_lock);
    EXPECT_LE(s->queue.fifo_bytes, session::outgoing_byte_limit);
    // The division rounds down because a message is queued whole or not at all. With a limit of 10
    // and messages of 4, two would fit and 2 bytes would stay unused.
    EXPECT_EQ(s->queue.fifo.size(), session::outgoing_byte_limit / picture.size());
  }
  // This check also resets the event, so the later check can tell whether the next refused message
  // signals again.
  EXPECT_TRUE(ev.signalled());
  {
    std::lock_guard lock(s->notice.lock);
    EXPECT_EQ(s->notice.value.text, std::string(session::outgoing_full_notice));
    // Clearing the text makes a repeated notice detectable; otherwise the old one would still be
    // there at the end.
    s->notice.value.text.reset();
  }
  queue_message(*s, picture);  // still stalled: no second notice
  EXPECT_FALSE(ev.signalled());
  std::lock_guard lock(s->notice.lock);
  EXPECT_FALSE(s->notice.value.text);
}

TEST(SessionState, ViewFlagsFollowTheSwitches) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  EXPECT_EQ(view_flags(*s), 0u);
  s->voice_on = true;
  s->camera_on = true;
  EXPECT_EQ(view_flags(*s), session::view_flag_voice | session::view_flag_camera);
  s->sound_on = true;
  // Some Windows installations lack Media Foundation, and the sound flag is then left out although
  // the switch is on. The expected value is therefore worked out on the machine running the test.
  const std::uint32_t sound = media_foundation_present() ? session::view_flag_sound : 0;
  EXPECT_EQ(view_flags(*s), session::view_flag_voice | session::view_flag_camera | sound);
}

TEST(SessionState, ANoticeShownTwiceKeepsTheSecondAndWakesTheWindow) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  show_notice(*s, "prvo", 100);
  // Taken before the call, so the expiry can't fall below this time plus 6500 ms however slowly
  // the test runs.
  const auto before = std::chrono::steady_clock::now();
  show_notice_for(*s, "drugo", 6500);
  EXPECT_TRUE(ev.signalled());
  std::lock_guard lock(s->notice.lock);
  EXPECT_EQ(s->notice.value.text, "drugo");
  EXPECT_GE(s->notice.value.expires, before + std::chrono::milliseconds(6500));
}

TEST(SessionState, RelaySenderQueuesOnItsSessionAndItsFinalFormLetsGo) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  s->connected = true;
  auto sender = make_relay_sender(s);
  EXPECT_EQ(s.use_count(), 2);
  sender(session::encode_relay_mode(true));
  sender.send_final(session::encode_relay_mode(false));
  // The sender is still in scope here, so it was send_final that gave up its reference, not the
  // destructor.
  EXPECT_EQ(s.use_count(), 1);
  EXPECT_EQ(take_outgoing(*s), session::encode_relay_mode(true));
  EXPECT_EQ(take_outgoing(*s), session::encode_relay_mode(false));
}

TEST(SessionState, ManyThreadsQueueWithoutLosingMessages) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  s->connected = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i) queue_message(*s, session::encode_key(static_cast<std::uint16_t>(t), 0));
    });
  int taken = 0;
  // Joining comes before draining because take_outgoing returns nothing as soon as the queue is
  // empty, which could end the count while threads are still adding.
  for (auto& th : threads) th.join();
  while (take_outgoing(*s)) ++taken;
  EXPECT_EQ(taken, 4000);
}

// The render event belongs to the session: it stays open while any thread
// that may signal it holds the session, and closes with the last of them.
TEST(SessionState, TheRenderEventLivesAsLongAsTheSession) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  // A raw copy of the handle value that owns nothing, kept only to ask Windows later whether that
  // handle is still open.
  const HANDLE given = s->render_event.get();
  auto connection_thread_ref = s;
  s.reset();  // the window is gone
  DWORD flags = 0;
  EXPECT_TRUE(GetHandleInformation(given, &flags));
  signal_render(connection_thread_ref->render_event);
  EXPECT_TRUE(ev.signalled());
  connection_thread_ref.reset();
  // The query fails once the handle is closed. The test's own handle has a different value and
  // stays open, so it doesn't affect the result.
  EXPECT_FALSE(GetHandleInformation(given, &flags));
}

TEST(SessionState, ChatLinesAreCappedAtTheNewest) {
  Event ev;
  auto s = new_session_state(ev.given(), false);
  for (std::size_t i = 0; i < max_chat_lines + 3; ++i) append_chat_line(*s, ChatLine{std::to_string(i), true, "10:00"});
  // The limit counts bytes: "č" takes two in UTF-8, so this line is two bytes too long and loses
  // its last two x's.
  append_chat_line(*s, ChatLine{"\xC4\x8D" + std::string(chat_line_limit, 'x'), false, "10:01"});
  std::lock_guard lock(s->chat.lock);
  ASSERT_EQ(s->chat.value.size(), max_chat_lines);
  EXPECT_EQ(s->chat.value.front().text, "4");
  EXPECT_EQ(s->chat.value.back().text.size(), chat_line_limit);  // "č" and the x's that fit
  EXPECT_TRUE(s->chat.value.back().text.starts_with("\xC4\x8D"));
}

}  // namespace
}  // namespace vv::remote
