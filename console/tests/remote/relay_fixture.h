/*
 * Runs a viewer connection against the test server's relay on a background thread and lets a test
 * watch it from outside. Constructing a RunningConnection resets the relay, opens a session there
 * and starts the thread; the test then polls with wait_until on the shared session, the ended flag
 * or the messages the relay recorded. Destruction marks the window closed and waits for the
 * thread.
 */
#pragma once
// A session against the test server's relay and its scripted agent.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "remote/connection_thread.h"
#include "headless_handler.h"
#include "support/test_server.h"
#include "support/checked.h"

namespace vv::remote::testing {

using testing_support::test_server;

// Waits for an observable state; the limit only keeps a broken run from hanging.
inline bool wait_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds returns true without
  // sleeping.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline nlohmann::json relay_state() { return test_server().control("GET", "/__test/relay/state"); }

inline std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a negative char would index in front of digits. Byte 0x91 gives
  // "91".
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Hex of every message the agent received on this session, in order.
inline std::vector<std::string> received(const std::string& session_id) {
  std::vector<std::string> out;
  const nlohmann::json state = relay_state();
  for (const auto& r : state["received"])
    if (r["session"] == session_id) out.push_back(r["hex"].get<std::string>());
  return out;
}

struct RunningConnection {
  HANDLE render_event = nullptr;  // the session's
  Session session;
  std::string session_id;
  std::string ticket;
  std::thread thread;
  // Written by the thread once connection_thread has returned, and read by the test, hence atomic.
  std::atomic<bool> ended{false};

  RunningConnection(std::uint8_t quality, std::uint8_t fps, bool dry_run = false) {
    test_server().control("POST", "/__test/relay/reset");
    const nlohmann::json d = test_server().control("POST", "/__test/relay/session");
    session_id = d["sessionId"].get<std::string>();
    ticket = d["viewer"]["ticket"].get<std::string>();
    session = new_session_state(OwnedHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)), dry_run);
    render_event = session->render_event.get();
    ConnectionInputs in;
    in.client = testing_support::checked(api::connect(test_server().http()));
    in.viewer_path = d["viewer"]["path"].get<std::string>();
    in.ticket = ticket;
    in.session = session;
    in.quality = quality;
    in.fps = fps;
    in.make_handler = [](const Session& s, const p2p::PeerHandle&) -> Result<std::unique_ptr<IncomingHandler>> {
      return std::unique_ptr<IncomingHandler>(std::make_unique<HeadlessHandler>(s));
    };
    // Started last, when the members it reaches through this are ready. The object must stay in
    // place until the join.
    thread = std::thread([this, in = std::move(in)]() mutable {
      connection_thread(std::move(in));
      ended = true;
    });
  }
  ~RunningConnection() {
    // Must come before the join, which would otherwise wait on a connection nobody has told to
    // stop.
    session->window_closed = true;
    if (thread.joinable()) thread.join();
  }
};

}  // namespace vv::remote::testing
