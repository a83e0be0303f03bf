#pragma once
// Update offers of the private test server: packages of the probe program signed
// with the tests' key, in the server's refusal modes.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "api/api.h"
#include "base/files.h"
#include "base/utf.h"
#include "support/signed_in_client.h"
#include "support/temp_dir.h"
#include "support/test_hooks.h"
#include "support/test_server.h"

namespace vv::testing_support {

inline std::string binary_dir() {
  bool present = false;
  return narrow(files::env(L"VV_BINARY_DIR", &present));
}

// Modes: ok, tampered, bad-manifest, bad-signature, long, short, none. Returns the record.
inline nlohmann::json arm_update(const std::string& mode, const std::string& version = "1.4.80") {
  const nlohmann::json reply = test_server().control(
      "POST", "/__test/update",
      {{"key", binary_dir() + "/testkey/private.pem"},
       {"program", binary_dir() + "/console/tests/update/update_probe.exe"},
       {"version", version},
       {"mode", mode}});
  return reply.is_object() && reply.contains("package") ? reply["package"] : nlohmann::json();
}

inline int requests_to(const std::string& prefix) {
  int n = 0;
  for (const auto& r : test_server().control("GET", "/__test/requests"))
    if (r["path"].get<std::string>().rfind(prefix, 0) == 0) ++n;
  return n;
}

// A fresh data folder (with its update folder path), the event lines recorded,
// a signed-in client and a reset server for every test.
class UpdateServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    test_server().control("POST", "/__test/reset");
    root_ = make_temp_dir(L"upd");
    dir_ = files::join(root_, L"update");
    events_ = files::join(root_, L"events.txt");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", root_.c_str());
    vv::testing_support::set_hook_variable(L"KX_TEST_LOG", events_.c_str());
    client_ = signed_in_client();
    ASSERT_TRUE(client_);
  }
  void TearDown() override {
    vv::testing_support::set_hook_variable(L"KX_TEST_LOG", nullptr);
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", nullptr);
    remove_tree(root_);
  }
  // The next reply of the update query.
  static void offer(const nlohmann::json& reply) {
    test_server().control("POST", "/__test/script",
                          {{"method", "GET"}, {"path", "/api/updates/latest"}, {"body", reply}});
  }
  std::string events() const { return files::read_all(events_).value_or(""); }

  std::wstring root_, dir_, events_;
  api::Client client_;
};

}  // namespace vv::testing_support
