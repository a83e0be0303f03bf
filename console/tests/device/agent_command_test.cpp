// Agent commands against the private test server: the request the console
// sends and how every shape of reply is read.
#include <gtest/gtest.h>

#include "api/api.h"
#include "device/agent_command.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace vv::device {
namespace {

using testing_support::test_server;

// Gives each test a freshly reset server and a signed-in client, so a test can count exactly the
// requests it caused. The server's own /__test calls do not appear in that record.
class AgentCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Being static, the folder is made once per process and its path stays valid for all tests of
    // the suite.
    static const std::wstring dir = testing_support::make_temp_dir(L"device");
    // Set before log::open(), so whatever reads this variable from then on finds the temporary
    // folder and not the user's data.
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests never use a client
    // that was not set up.
    ASSERT_NE(test_server().port, 0) << "no test server";
    test_server().control("POST", "/__test/reset");
    auto c = api::connect(test_server().http());
    ASSERT_TRUE(c.ok()) << c.error().message;
    client = c.value();
    // Stores the issued tokens in the client; without them the requests would lack the Bearer
    // header checked below.
    ASSERT_TRUE(api::store_auth_reply(client, test_server().control("POST", "/__test/auth/issue")));
  }
  static nlohmann::json requests() { return test_server().control("GET", "/__test/requests"); }
  // Sets the reply for a POST to one path, and must be called before the command that is to
  // receive it.
  static void script(const std::string& path, int status, const std::string& body) {
    test_server().control("POST", "/__test/script", {{"method", "POST"}, {"path", path}, {"status", status}, {"body", body}});
  }
  api::Client client;
};

TEST_F(AgentCommandTest, SendsOnePostWithArgsAndTheLimit) {
  api::ApiResult r = run_agent_command(client, "dev-1", "fs.places", nullptr, 20);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), nlohmann::json::parse(R"([{"name":"Namizje","path":"C:\\Users\\Ana\\Desktop"}])"));

  const nlohmann::json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["path"], "/api/devices/dev-1/commands/fs.places");
  // Compared as text, not as parsed JSON, so key order and the explicit null for missing arguments
  // are pinned too.
  EXPECT_EQ(seen[0]["body"], R"({"args":null,"timeoutSeconds":20})");
  EXPECT_EQ(seen[0]["headers"]["Content-Type"], "application/json");
  EXPECT_EQ(seen[0]["headers"]["Authorization"].get<std::string>().rfind("Bearer at-", 0), 0u);
}

// The JSON library keeps object keys sorted, so "script" is sent before "timeoutSeconds" although
// the case lists them the other way round. A timeoutSeconds inside the arguments is separate from
// the outer limit: 60 and 75 travel side by side. The limit is not range-checked; -1 is sent as it
// is.
TEST_F(AgentCommandTest, ArgumentObjectsKeepSortedKeysAndAnyLimit) {
  const struct {
    nlohmann::json args;
    std::int64_t limit;
    const char* body;
  } cases[] = {
      {{{"timeoutSeconds", 60}, {"script", "Get-Date"}}, 75,
       R"({"args":{"script":"Get-Date","timeoutSeconds":60},"timeoutSeconds":75})"},
      {{{"path", "C:\\Uporabniki\\Čebela"}}, 30, R"({"args":{"path":"C:\\Uporabniki\\Čebela"},"timeoutSeconds":30})"},
      {nullptr, -1, R"({"args":null,"timeoutSeconds":-1})"},
  };
  for (const auto& c : cases) {
    // Clears the requests of the previous round so that the count of one holds; the client goes on
    // with the tokens from SetUp.
    test_server().control("POST", "/__test/reset");
    ASSERT_TRUE(run_agent_command(client, "d", "script.run", c.args, c.limit).ok());
    const nlohmann::json seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["body"], c.body);
  }
}

TEST_F(AgentCommandTest, RepliesGiveTheirOutcome) {
  const std::string path = "/api/devices/dev-2/commands/x.y";
  const struct {
    int status;
    const char* body;
    bool ok;
    nlohmann::json value;  // success: the result
    // Only a literal false in "success" means failure: the string "false", null, 0 and a missing
    // key all count as success. The result is "data", or null when there is none, which also
    // covers an array or an empty body. On failure a string "error" is passed on even when empty,
    // while any other type or a missing one gives "Ukaz ni uspel."
    const char* error;     // failure: the text
  } cases[] = {
      {200, R"({"success":true})", true, nullptr, ""},
      {200, R"({"data":[1,2]})", true, {1, 2}, ""},
      {200, R"({"success":true,"data":{"a":1}})", true, {{"a", 1}}, ""},
      {200, R"({"success":"false","data":1})", true, 1, ""},
      {200, R"({"success":null,"data":"x"})", true, "x", ""},
      {200, R"({"success":0,"data":2})", true, 2, ""},
      {200, R"([1,2,3])", true, nullptr, ""},
      {200, "", true, nullptr, ""},
      {200, R"({"success":false})", false, nullptr, "Ukaz ni uspel."},
      {200, R"({"success":false,"error":""})", false, nullptr, ""},
      {200, R"({"success":false,"error":5})", false, nullptr, "Ukaz ni uspel."},
      {200, R"({"success":false,"error":null,"data":1})", false, nullptr, "Ukaz ni uspel."},
      {200, R"({"success":false,"error":"Agent ni dosegljiv."})", false, nullptr, "Agent ni dosegljiv."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    script(path, c.status, c.body);
    api::ApiResult r = run_agent_command(client, "dev-2", "x.y", nullptr, 20);
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? r.value().dump() : r.error().message);
    if (c.ok) {
      EXPECT_EQ(r.value(), c.value);
    } else {
      EXPECT_EQ(r.error().message, c.error);
      // The server answered 200, so the failure is the agent's: status 0 and no code tell it apart
      // from an HTTP error.
      EXPECT_EQ(r.error().status, 0);
      EXPECT_FALSE(r.error().code.has_value());
    }
  }
}

TEST_F(AgentCommandTest, AServerErrorReachesTheCallerUnchanged) {
  const std::string body = R"({"title":"Strežnik ne more doseči agenta.","code":"agent_offline"})";
  script("/api/devices/dev-3/commands/power.reboot", 500, body);
  api::ApiResult r = run_agent_command(client, "dev-3", "power.reboot", nullptr, 20);
  ASSERT_FALSE(r.ok());
  // The expectation is built by the same function from the same body, so the test holds the
  // command to the general error mapping without repeating its wording.
  const api::ApiError expected = api::http_error(500, body);
  EXPECT_EQ(r.error().status, 500);
  EXPECT_EQ(r.error().message, expected.message);
  EXPECT_EQ(r.error().code, expected.code);
}

TEST_F(AgentCommandTest, TheDeviceIdIsOneSegmentAndAnEmptyOneIsNeverSent) {
  ASSERT_TRUE(run_agent_command(client, "a/../b?c=1#d", "fs.list", nullptr, 30).ok());
  nlohmann::json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  // Slash, question mark, equals sign and hash are all escaped, so the id can neither climb to
  // another path nor start a query. The raw path is compared because a decoded one would hide the
  // difference.
  EXPECT_EQ(seen[0]["raw_path"], "/api/devices/a%2F..%2Fb%3Fc%3D1%23d/commands/fs.list");
  EXPECT_EQ(seen[0]["query"], "");

  test_server().control("POST", "/__test/reset");
  // An empty id would leave an empty segment in the path, so the call fails locally with a message
  // and status 0, and the server sees nothing.
  api::ApiResult r = run_agent_command(client, "", "fs.list", nullptr, 30);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 0);
  EXPECT_FALSE(r.error().message.empty());
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace vv::device
