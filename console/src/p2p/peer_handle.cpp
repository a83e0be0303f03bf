/*
 * Carries commands to the peer thread and finished messages back from it. The senders go through
 * post, which queues the command and then wakes the thread; messages wait in the inbox until
 * take_direct_messages empties it. The direct flag is shared and changes at once, ahead of the
 * command that tells of it.
 */
#include "p2p/peer_handle.h"

#include <mutex>

namespace vv::p2p {
namespace {

// Shutdown always goes: it is sent once, and it is what ends the thread.
void post(const PeerHandle& peer, PeerCommand c) {
  if (!peer.running->load()) return;
  if (c.kind != PeerCommand::Shutdown && peer.commands->size() >= max_peer_commands) return;
  peer.commands->send(std::move(c));
  // Woken after the send, so the thread finds the command when it looks. The waker is empty until
  // make_peer_state fills it in.
  std::lock_guard lock(peer.waker->lock);
  if (peer.waker->wake) peer.waker->wake();
}

}  // namespace

void send_start(const PeerHandle& peer) { post(peer, PeerCommand{PeerCommand::Start}); }

void send_stop(const PeerHandle& peer) {
  peer.direct->store(false);
  post(peer, PeerCommand{PeerCommand::Stop});
}

bool send_relay_mode(const PeerHandle& peer, bool direct) {
  const bool before = peer.direct->exchange(direct);
  PeerCommand c{PeerCommand::RelayMode};
  c.direct = direct;
  post(peer, std::move(c));
  return before != direct;
}

void forward_signal(const PeerHandle& peer, std::uint8_t signal_kind, std::string text) {
  PeerCommand c{PeerCommand::Signal};
  c.signal_kind = signal_kind;
  c.text = std::move(text);
  post(peer, std::move(c));
}

void send_shutdown(const PeerHandle& peer) { post(peer, PeerCommand{PeerCommand::Shutdown}); }

std::vector<std::string> take_direct_messages(const PeerHandle& peer) {
  std::vector<std::string> out;
  std::lock_guard lock(peer.inbox->lock);
  out.reserve(peer.inbox->messages.size());
  for (auto& m : peer.inbox->messages) out.push_back(std::move(m));
  peer.inbox->messages.clear();
  return out;
}

bool push_direct_message(DirectInbox& inbox, std::string message) {
  std::shared_ptr<const std::function<void()>> tell;
  {
    std::lock_guard lock(inbox.lock);
    if (inbox.messages.size() >= max_direct_inbox) return false;
    inbox.messages.push_back(std::move(message));
    // Copied under the lock, so on_direct_message can replace the callback while this one is still
    // being called.
    tell = inbox.arrived;
  }
  if (tell) (*tell)();
  return true;
}

bool push_direct_message(const PeerHandle& peer, std::string message) {
  return push_direct_message(*peer.inbox, std::move(message));
}

void on_direct_message(const PeerHandle& peer, std::function<void()> arrived) {
  // An empty function is stored as null, which push_direct_message tests before calling.
  auto told = arrived ? std::make_shared<const std::function<void()>>(std::move(arrived)) : nullptr;
  std::lock_guard lock(peer.inbox->lock);
  peer.inbox->arrived = std::move(told);
}

}  // namespace vv::p2p
