#pragma once
// The lan tests' view of the private test server: a signed-in client and a
// clean slate for the relay, the agent and the recorded requests.
#include "support/signed_in_client.h"
#include "support/test_server.h"

namespace vv::lan {

using testing_support::signed_in_client;
using testing_support::test_server;

inline void reset_lan_server() {
  test_server().control("POST", "/__test/reset");
  test_server().control("POST", "/__test/lan/reset");
}

}  // namespace vv::lan
