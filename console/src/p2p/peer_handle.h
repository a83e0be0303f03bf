#pragma once
// What the connection thread holds of a session's peer-to-peer side: the
// command channel to the peer thread, the inbox of complete messages that came
// over the data channel, and the flag that pictures come direct. Plus the
// session's ICE statistics and the relay sender the peer side sends through.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/srw_lock.h"

namespace vv::p2p {

struct PeerCommand {
  enum Kind : std::uint8_t { Start, Signal, RelayMode, Stop, Shutdown } kind = Start;
  std::uint8_t signal_kind = 0;  // Signal: 2 SDP answer, 3 candidate
  std::string text;              // Signal
  bool direct = false;           // RelayMode
};

constexpr std::size_t max_direct_inbox = 256;
// Commands waiting for a peer thread that is slow to take them; the agent
// decides how many arrive.
constexpr std::size_t max_peer_commands = 256;

struct DirectInbox {
  SrwLock lock;
  std::deque<std::string> messages;  // at most max_direct_inbox
  // Called after each message taken in, so the reader need not look on a
  // timer; set by the reader, under the lock. Called outside the lock: a
  // reader woken by it takes the lock at once, and under Wine the wake is a
  // server round trip it would otherwise wait out.
  std::shared_ptr<const std::function<void()>> arrived;
};

struct IceStats {
  SrwLock lock;
  std::set<std::pair<std::uint8_t, std::string>> remote_candidates;  // (type, socket address), at most 128
  std::uint64_t local_host = 0;
  std::uint64_t local_srflx = 0;
  std::uint64_t packets_sent = 0;
  std::uint64_t packets_received = 0;
  std::uint32_t offers = 0;
  std::uint8_t state = 255;  // none yet
  bool answered = false;
  bool channel_open = false;
};

// A shared callable that hands one message to the session's queue. Copies
// share the target; the final form also lets go of this copy's reference.
class RelaySender {
 public:
  RelaySender() = default;
  explicit RelaySender(std::function<void(std::string)> send)
      : send_(std::make_shared<std::function<void(std::string)>>(std::move(send))) {}

  void operator()(std::string message) const {
    if (send_) (*send_)(std::move(message));
  }
  void send_final(std::string message) {
    auto held = std::move(send_);
    if (held) (*held)(std::move(message));
  }
  explicit operator bool() const { return send_ != nullptr; }

 private:
  std::shared_ptr<std::function<void(std::string)>> send_;
};

// Ends the peer thread's wait for datagrams when a command is sent; the peer
// thread's system fills it in before the thread runs.
struct PeerWaker {
  SrwLock lock;
  std::function<void()> wake;
};

struct PeerHandle {
  SharedChannel<PeerCommand> commands = make_channel<PeerCommand>();
  std::shared_ptr<PeerWaker> waker = std::make_shared<PeerWaker>();
  // Set by the peer thread while it runs: without one nothing would ever
  // take the commands, so none are queued.
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<DirectInbox> inbox = std::make_shared<DirectInbox>();
  std::shared_ptr<std::atomic<bool>> direct = std::make_shared<std::atomic<bool>>(false);
};

void send_start(const PeerHandle& peer);
// Clears the direct flag, then sends Stop.
void send_stop(const PeerHandle& peer);
// Swaps the flag, sends RelayMode; true when the flag changed.
bool send_relay_mode(const PeerHandle& peer, bool direct);
// An agent's signalling message, already checked by its decoder (answer 2 or
// candidate 3, valid UTF-8).
void forward_signal(const PeerHandle& peer, std::uint8_t signal_kind, std::string text);
void send_shutdown(const PeerHandle& peer);
// Every message of the inbox at once, oldest first.
std::vector<std::string> take_direct_messages(const PeerHandle& peer);
// The peer side's end of the inbox: drops the message when the inbox is full,
// else tells the reader.
bool push_direct_message(DirectInbox& inbox, std::string message);
bool push_direct_message(const PeerHandle& peer, std::string message);
// What push_direct_message calls after each message it keeps. A push under
// way may still call the one it replaces.
void on_direct_message(const PeerHandle& peer, std::function<void()> arrived);

}  // namespace vv::p2p
