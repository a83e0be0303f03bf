#pragma once
// LAN tunnels: a loopback listener per site, device and port whose local
// connections travel as tunnel frames over one relay WebSocket that the
// server connects to the agent in the customer's network. The door of the
// tunnel side of the lan module.
#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/api.h"
#include "base/handle.h"
#include "base/result.h"
#include "base/srw_lock.h"
#include "net/socket.h"

namespace vv::lan {

inline constexpr const char* not_in_session_text = "Računalnik trenutno ni povezan v sejo.";
inline constexpr const char* closed_before_confirmation_text = "Naprava je povezavo zaprla pred potrditvijo.";
inline constexpr const char* no_confirmation_text = "Oddaljena naprava ni potrdila povezave v 13 sekundah.";
inline constexpr const char* no_ticket_text = "Strežnik ni vrnil vstopnice.";
inline constexpr const char* no_local_address_text = "Na tem računalniku ni prostega naslova za tunel.";

// The encoded frames a tunnel sends, bounded: producers wait while it is
// full, so a relay that cannot drain stops the local reads.
class FrameQueue {
 public:
  explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}
  // Waits while full; false once the receiver is gone.
  bool push(std::string frame);
  // Never waits; false when full or without receiver (the frame is dropped).
  bool try_push(std::string frame);
  // Up to `most` frames in their order, all taken under one lock.
  std::deque<std::string> pop_some(std::size_t most);
  bool empty() const;
  // The receiver is gone: every waiting and later push fails.
  void close();
  // The event the receiver sleeps on (none: nothing is set). A push sets it
  // only while the receiver sleeps: under Wine every SetEvent is a round trip.
  void set_wake(HANDLE event);
  // The receiver is about to wait on the event: true when nothing is queued
  // (a push then sets the event), false when it should take frames instead.
  bool sleep_if_empty();
  // The receiver woke: pushes leave the event alone again.
  void awake();
  // Sets the event whether or not the receiver sleeps.
  void nudge();

 private:
  void wake_locked();
  mutable SrwLock mu_;
  SrwCondition not_full_;
  std::deque<std::string> frames_;
  std::size_t capacity_;
  bool closed_ = false;
  bool sleeping_ = false;
  HANDLE wake_ = nullptr;
};

// The answer a waiting connection attempt gets: confirmed, an error text, or
// nothing because its entry was dropped.
struct Confirmation {
  enum State { Waiting, Confirmed, Failed, Dropped };
  std::mutex mu;
  std::condition_variable cv;
  State state = Waiting;
  std::string error;

  void settle(State s, std::string text = {});
};

// A local connection's socket, shared by its pump and the tunnel's table.
using SharedSocket = std::shared_ptr<net::Socket>;

struct TunnelConnection {
  std::shared_ptr<Confirmation> pending;  // until the first data frame
  SharedSocket socket;                    // none for the probe
};

struct Tunnel {
  std::shared_ptr<FrameQueue> outgoing = std::make_shared<FrameQueue>(64);
  std::string target_host;
  std::mutex lock;  // guards connections only; no network write under it
  std::map<std::uint32_t, TunnelConnection> connections;
  std::atomic<bool> live{true};
};

struct TunnelListener {
  std::string site_id;
  std::string device_id;
  net::SockAddr local_address;
  std::int64_t port = 0;
  bool https = false;
  std::mutex lock;  // guards tunnel; held while one is made
  std::shared_ptr<Tunnel> tunnel;
  std::atomic<std::uint32_t> next_connection{1};
};

struct TunnelRegistry {
  explicit TunnelRegistry(api::Client c) : client(std::move(c)) {}
  // Its listener threads wait on `gone` instead of polling, and end at once.
  ~TunnelRegistry() {
    if (gone->valid()) SetEvent(gone->get());
  }
  TunnelRegistry(const TunnelRegistry&) = delete;
  TunnelRegistry& operator=(const TunnelRegistry&) = delete;
  api::Client client;
  std::mutex lock;
  std::map<std::string, std::shared_ptr<TunnelListener>> listeners;
  // Manual reset: set once the registry goes.
  std::shared_ptr<OwnedHandle> gone = std::make_shared<OwnedHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
};

struct TunnelInfo {
  std::string address;  // "127.84.8.38:22"
  bool reachable = false;
  std::string probe_error;
};

// Binds (or reuses) the listener of site, device and port and probes the
// device through it. Blocks: call it on a worker thread.
Result<TunnelInfo> open_tunnel_listener(const std::shared_ptr<TunnelRegistry>& registry, const std::string& site_id,
                                        const std::string& device_id, std::int64_t port, bool https);

struct TunnelConnectionRef {
  std::shared_ptr<Tunnel> tunnel;
  std::uint32_t id = 0;
};
// Opens one connection through the listener's tunnel (made when it has no
// live one) and waits up to 13 s for the agent; the error is a text to show.
Result<TunnelConnectionRef> connect_tunnel(const api::Client& client, const std::shared_ptr<TunnelListener>& listener,
                                           SharedSocket local);
// Removes the connection and tells the agent.
void close_tunnel_connection(Tunnel& tunnel, std::uint32_t id);
// A removed connection ends: a waiting attempt learns why, a confirmed one is shut down.
void close_connection(TunnelConnection& connection, const std::string& reason);
// Queues the open frame; false when the tunnel's pump has ended.
bool send_tunnel_open(Tunnel& tunnel, std::uint32_t id, std::int64_t port);

// The relay path must be a plain absolute path on the server.
bool valid_viewer_path(std::string_view path);

}  // namespace vv::lan
