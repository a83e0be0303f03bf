#pragma once
// A fixture for tests against the private test server: a client signed in with
// a fresh token, the server's record and scripted replies emptied before each
// test, and the log and data folder of the test program set once.
#include <gtest/gtest.h>

#include <string>

#include "api/api.h"
#include "log/log.h"
#include "support/signed_in_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace vv::testing_support {

class SignedInServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const std::wstring dir = make_temp_dir(L"signed_in");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    reset_server();
    client = signed_in_client();
    ASSERT_TRUE(client);
  }
  static void reset_server() { test_server().control("POST", "/__test/reset"); }
  // Every request the server saw since the last reset.
  static nlohmann::json requests() { return test_server().control("GET", "/__test/requests"); }
  // The next reply of one route, the body as JSON text.
  static void script_reply(const std::string& method, const std::string& path, int status,
                           const nlohmann::json& body, int times = 1) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", body.dump()},
                           {"times", times}});
  }

  api::Client client;
};

}  // namespace vv::testing_support
