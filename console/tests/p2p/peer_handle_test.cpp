// The connection thread's side of the peer: what it sends the peer thread,
// and how much can wait for it.
#include <gtest/gtest.h>

#include "p2p/peer_handle.h"

namespace vv::p2p {
namespace {

// What the agent's messages make the connection thread send, many times over.
void flood(const PeerHandle& peer, int times) {
  for (int i = 0; i < times; ++i) {
    send_start(peer);
    forward_signal(peer, 3, "candidate:" + std::to_string(i));
    (void)send_relay_mode(peer, i % 2 == 0);
    send_stop(peer);
  }
}

TEST(PeerHandle, NothingWaitsWithoutAPeerThread) {
  PeerHandle peer;
  flood(peer, 1000);
  send_shutdown(peer);
  EXPECT_EQ(peer.commands->size(), 0u);
  // The flag and the inbox still work for the connection thread.
  EXPECT_TRUE(send_relay_mode(peer, true));
  EXPECT_TRUE(peer.direct->load());
  send_stop(peer);
  EXPECT_FALSE(peer.direct->load());
}

TEST(PeerHandle, ASlowPeerThreadGetsABoundedQueueButAlwaysItsShutdown) {
  PeerHandle peer;
  peer.running->store(true);
  send_start(peer);
  forward_signal(peer, 2, "v=0");
  ASSERT_EQ(peer.commands->size(), 2u);
  EXPECT_EQ(peer.commands->try_recv()->kind, PeerCommand::Start);
  const auto signal = peer.commands->try_recv();
  EXPECT_EQ(signal->kind, PeerCommand::Signal);
  EXPECT_EQ(signal->signal_kind, 2);
  EXPECT_EQ(signal->text, "v=0");
  flood(peer, 1000);
  EXPECT_EQ(peer.commands->size(), max_peer_commands);
  send_shutdown(peer);
  EXPECT_EQ(peer.commands->size(), max_peer_commands + 1);
}

TEST(PeerHandle, EveryCommandTakenWakesThePeerThreadAndNoOtherDoes) {
  PeerHandle peer;
  int wakes = 0;
  peer.waker->wake = [&] { ++wakes; };
  flood(peer, 2);
  EXPECT_EQ(wakes, 0);  // no thread runs to take them
  peer.running->store(true);
  flood(peer, 2);
  EXPECT_EQ(wakes, 8);
  flood(peer, 100);
  EXPECT_EQ(peer.commands->size(), max_peer_commands);
  EXPECT_EQ(wakes, static_cast<int>(max_peer_commands));  // a dropped command wakes nobody
  send_shutdown(peer);
  EXPECT_EQ(wakes, static_cast<int>(max_peer_commands) + 1);
}

TEST(PeerHandle, EachMessageKeptInTheInboxTellsTheReaderAndADroppedOneDoesNot) {
  PeerHandle peer;
  ASSERT_TRUE(push_direct_message(peer, "before"));  // nobody to tell yet
  int told = 0;
  on_direct_message(peer, [&] {
    ++told;
    // Told after the message is in: a reader woken now finds it.
    EXPECT_FALSE(peer.inbox->messages.empty());
  });
  for (int i = 1; i < 300; ++i) (void)push_direct_message(peer, std::to_string(i));
  EXPECT_EQ(told, static_cast<int>(max_direct_inbox) - 1);
  EXPECT_EQ(take_direct_messages(peer).size(), max_direct_inbox);
  EXPECT_TRUE(push_direct_message(peer, "after"));
  EXPECT_EQ(told, static_cast<int>(max_direct_inbox));
  on_direct_message(peer, nullptr);
  EXPECT_TRUE(push_direct_message(peer, "unheard"));
  EXPECT_EQ(told, static_cast<int>(max_direct_inbox));
}

}  // namespace
}  // namespace vv::p2p
