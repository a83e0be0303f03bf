#pragma once
// A viewer's side of a real session against the test server's relay, as the
// session and port-forward benchmarks start it.

#include <string>

#include <nlohmann/json.hpp>

#include "remote/connection_thread.h"
#include "support/test_server.h"

namespace vv::bench {

// The inputs of a connection thread joined to a fresh relay session; the
// caller sets the handler maker.
inline remote::ConnectionInputs relay_session_inputs(const std::string& base,
                                                     remote::Session session) {
  const nlohmann::json d = testing_support::control_call(base, "POST", "/__test/relay/session");
  remote::ConnectionInputs in;
  in.client = api::connect(base).value();
  in.viewer_path = d["viewer"]["path"].get<std::string>();
  in.ticket = d["viewer"]["ticket"].get<std::string>();
  in.session = std::move(session);
  in.quality = 80;
  in.fps = 60;
  return in;
}

}  // namespace vv::bench
