#pragma once
// A client of the private test server with issued tokens: the agent commands
// and most endpoints want a valid token, as on the real server.
#include <gtest/gtest.h>

#include "api/api.h"
#include "support/test_server.h"

namespace vv::testing_support {

inline api::Client signed_in_client() {
  auto client = api::connect(test_server().http());
  EXPECT_TRUE(client.ok());
  if (!client) return nullptr;
  EXPECT_TRUE(api::store_auth_reply(client.value(), test_server().control("POST", "/__test/auth/issue")));
  return client.value();
}

}  // namespace vv::testing_support
