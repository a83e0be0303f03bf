// The safe reboot's workers against the private test server: the commands in
// their order with their limits, the objects they hand over, and a failed
// step ending the worker.
#include <gtest/gtest.h>

#include "checks/check_catalogue.h"
#include "checks/check_runs.h"
#include "device/agent_command.h"
#include "device_tools/safe_reboot_tool.h"
#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;
using testing_support::test_server;

// Runs the real worker functions directly, in the test's own thread, and then asks the fake agent
// which commands reached it. The agent's record is the evidence for order and limits; the worker's
// result shows what the model will receive.
class RebootWorkersTest : public testing_support::SignedInServerTest {
 protected:
  // The reset empties the record of commands, so that commands() and the indexes given to
  // script_of count from the test's own first command.
  void SetUp() override {
    SignedInServerTest::SetUp();
    test_server().control("POST", "/__test/agent", {{"reset", true}});
  }
  // "command args-limit/limit" of every agent command, in order.
  static std::vector<std::string> commands() {
    std::vector<std::string> out;
    const json agent = test_server().control("GET", "/__test/agent");
    for (const json& b : agent["bodies"]) {
      const json& body = b["body"];
      std::string line = b["command"].get<std::string>() + " ";
      // Only commands with an args object carry an inner limit; the others print the outer one
      // alone, as in "service.list 30".
      if (body["args"].is_object()) line += std::to_string(body["args"]["timeoutSeconds"].get<int>()) + "/";
      out.push_back(line + std::to_string(body["timeoutSeconds"].get<int>()));
    }
    return out;
  }
  // The index counts all recorded commands, not just scripts, and the command there must have a
  // script argument, otherwise the read throws.
  static std::string script_of(std::size_t i) {
    return test_server().control("GET", "/__test/agent")["bodies"][i]["body"]["args"]["script"].get<std::string>();
  }
  // The id must be in the catalogue, since the index is used without a check.
  static std::string body_of(const char* id) {
    return std::string(checks::check_catalogue[*checks::check_index(id)].body);
  }
};

TEST_F(RebootWorkersTest, PreCheckRunsTheCheckTheBootTimeAndTheServices) {
  const api::ApiResult r = reboot_precheck_thread(client, "dev-1", body_of("pred-zagonom"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  // For scripts the outer limit is 15 s longer than the script's own, 60/75 and 30/45, which
  // leaves time for the agent's reply after the script itself has run out.
  EXPECT_EQ(commands(), (std::vector<std::string>{"script.run 60/75", "script.run 30/45", "service.list 30"}));
  EXPECT_NE(script_of(0).find("# pregled: pred-zagonom"), std::string::npos);
  // The boot time script goes out inside a try block, so an error in it can be caught within the
  // script.
  EXPECT_NE(script_of(1).find("try {\n" + std::string(boot_time_script) + "\n} catch"), std::string::npos);
  // These keys, pre, boot and svc, are the ones apply_reboot_reply reads in the PreCheck stage;
  // renaming one here would break the model.
  EXPECT_EQ(r.value()["pre"], json::array({{{"d", "v redu"}, {"l", "OK"}, {"t", "pred-zagonom"}}}));
  EXPECT_EQ(r.value()["boot"], "20261216070000.000000+060");
  EXPECT_TRUE(r.value()["svc"].is_array());
}

TEST_F(RebootWorkersTest, CommandAndProbe) {
  // A probe before the command shows that the agent answers, so the failure after it comes from
  // the restart.
  ASSERT_TRUE(device::agent_probe_thread(client, "dev-1").ok());
  ASSERT_TRUE(reboot_command_thread(client, "dev-1").ok());
  // The fake agent goes away once after the command, then answers again.
  const api::ApiResult gone = device::agent_probe_thread(client, "dev-1");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().message, "Agent ni na zvezi.");
  ASSERT_TRUE(device::agent_probe_thread(client, "dev-1").ok());
  EXPECT_EQ(commands(), (std::vector<std::string>{"health.snapshot 6", "power.reboot 20", "health.snapshot 6",
                                                  "health.snapshot 6"}));
  const json bodies = test_server().control("GET", "/__test/agent")["bodies"];
  // The restart command is sent with null args, hence a single number in its line above.
  EXPECT_TRUE(bodies[1]["body"]["args"].is_null());
  EXPECT_EQ(bodies[1]["id"], "dev-1");
  // An empty id sends nothing.
  reset_server();
  // The refusal comes before any request is made, so an empty id cannot reach the server as a
  // malformed path.
  EXPECT_FALSE(reboot_command_thread(client, "").ok());
  EXPECT_TRUE(requests().empty());
}

TEST_F(RebootWorkersTest, PostCheckWithAndWithoutTheServer) {
  const auto server = checks::script_server(client->base);
  ASSERT_TRUE(server);
  // Sent first so that the fake agent reports a later boot time, 07:12:30 in place of 07:00:00.
  // The space in the id also checks that it gets through the request path.
  ASSERT_TRUE(reboot_command_thread(client, "dev 1").ok());
  const api::ApiResult r =
      reboot_postcheck_thread(client, "dev 1", body_of("po-zagonu"), body_of("pot"), server);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(commands(), (std::vector<std::string>{"power.reboot 20", "script.run 30/45", "service.list 30",
                                                  "script.run 90/105", "script.run 90/105"}));
  EXPECT_EQ(r.value()["boot"], "20261216071230.000000+060");
  // Index 4 is the path check, after the restart, boot time, services and post script. The
  // server's host and port are set as variables ahead of the script's body, which relies on them
  // being defined by then.
  EXPECT_NE(script_of(4).find("try {\n$Server = '" + server->first + "'\n$Port = " + std::to_string(server->second) +
                              "\n# pregled: pot"),
            std::string::npos);
  EXPECT_EQ(r.value()["path"].size(), 5u);
  EXPECT_EQ(r.value()["post"][0]["t"], "po-zagonu");
  for (const char* key : {"boot", "svc", "post", "path"}) EXPECT_TRUE(r.value().contains(key)) << key;

  test_server().control("POST", "/__test/agent", {{"reset", true}});
  // Without a server address the path check is not sent, leaving three commands, but the path key
  // is still present as an empty array, so the reader needs no special case.
  const api::ApiResult without = reboot_postcheck_thread(client, "dev-1", body_of("po-zagonu"), body_of("pot"), std::nullopt);
  ASSERT_TRUE(without.ok());
  EXPECT_EQ(without.value()["path"], json::array());
  EXPECT_EQ(commands().size(), 3u);
}

TEST_F(RebootWorkersTest, AFailedStepEndsTheWorker) {
  // The path check comes last, so the earlier steps have succeeded when it times out. The worker
  // still returns just the error, with no partial result, and the message names the outer limit,
  // 105 s.
  test_server().control("POST", "/__test/agent", {{"reset", true}, {"check_timeouts", {"pot"}}});
  const api::ApiResult r = reboot_postcheck_thread(client, "dev-1", body_of("po-zagonu"), body_of("pot"),
                                                   checks::script_server(client->base));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Agent ni odgovoril v 105 s.");
  // The HTTP status is 200, yet success: false in the body must count as a failed step.
  script_reply("POST", "/api/devices/dev-2/commands/service.list", 200, {{"success", false}});
  const api::ApiResult pre = reboot_precheck_thread(client, "dev-2", body_of("pred-zagonom"));
  ASSERT_FALSE(pre.ok());
  EXPECT_EQ(pre.error().message, "Ukaz ni uspel.");
}

}  // namespace
}  // namespace vv::device_tools
