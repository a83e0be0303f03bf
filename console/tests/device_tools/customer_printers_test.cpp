// The quality and printer reports: the inventory read from the device's
// output and rebuilt before it is stored, and the requests of the worker
// against the private test server.
#include <gtest/gtest.h>

#include <string>

#include "device_tools/customer_printers.h"
#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

// The output must be exactly one JSON object whose "printers" is an array. Text before it, a
// second object or stray text after it, a missing key and a cut-off end are refused with one and
// the same message. White space at the end is fine, because console output closes with a line
// break, and an empty list is a valid inventory.
TEST(PrinterInventory, OnlyOneObjectWithAPrinterListReads) {
  const char* invalid[] = {
      "",
      "   ",
      "[]",
      "\"printers\"",
      R"({"printers": {}})",
      R"({"drucker": []})",
      R"(Get-Printer : napaka {"printers": []})",
      R"({"printers": []} {"printers": []})",
      R"({"printers": []} x)",
      R"({"printers": [)",
  };
  for (const char* output : invalid) {
    Result<json> r = read_printer_inventory(output);
    ASSERT_FALSE(r.ok()) << output;
    EXPECT_EQ(r.error().message, invalid_inventory_text);
  }
  Result<json> empty = read_printer_inventory("{\"printers\":[]}\r\n");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), json::parse(R"({"printers": []})"));
}

// Each printer is built anew from a fixed set of keys, so "extra" and "other" cannot reach the
// server. A text of the wrong type becomes empty and an odd driverVersion becomes null. A flag is
// true only for a JSON true; "yes" and 1 give false. Entries that are no objects are dropped,
// while an empty object stays with its defaults, so four entries become three.
TEST(PrinterInventory, IsRebuiltFromTheListedKeysAlone) {
  const json output = json::parse(R"({"printers": [
      {"name": "HP", "driver": "HP PCL", "port": "IP_10.0.0.5", "ip": "10.0.0.5", "host": "10.0.0.5",
       "driverVersion": "6.1.7601", "shared": true, "isDefault": true, "status": "Normal", "kind": "Local",
       "extra": {"deep": [1, 2, 3]}},
      {"name": 7, "driver": null, "shared": "yes", "isDefault": 1, "driverVersion": 3},
      "not a printer",
      {}
    ], "other": 1})");
  Result<json> r = read_printer_inventory(output.dump());
  ASSERT_TRUE(r.ok()) << r.error().message;
  const json want = json::parse(R"({"printers": [
      {"name": "HP", "driver": "HP PCL", "port": "IP_10.0.0.5", "ip": "10.0.0.5", "host": "10.0.0.5",
       "driverVersion": "6.1.7601", "shared": true, "isDefault": true, "status": "Normal", "kind": "Local"},
      {"name": "", "driver": "", "port": "", "ip": "", "host": "", "driverVersion": null, "shared": false,
       "isDefault": false, "status": "", "kind": ""},
      {"name": "", "driver": "", "port": "", "ip": "", "host": "", "driverVersion": null, "shared": false,
       "isDefault": false, "status": "", "kind": ""}
    ]})");
  EXPECT_EQ(r.value(), want);
}

// The first 64 of the 70 printers are kept, so P63 is the last. Texts are limited to 256 bytes but
// are cut between whole characters: 255 bytes and a two-byte letter make 257, so the letter goes
// and 255 remain, while 300 plain letters are cut to exactly 256.
TEST(PrinterInventory, KeepsAtMost64PrintersAndBoundedTexts) {
  json printers = json::array();
  for (int i = 0; i < 70; ++i) printers.push_back({{"name", "P" + std::to_string(i)}});
  // 255 ASCII bytes, then a two-byte letter that would pass the bound.
  printers[0]["driver"] = std::string(255, 'd') + "č";
  printers[1]["status"] = std::string(300, 's');
  Result<json> r = read_printer_inventory(json{{"printers", printers}}.dump());
  ASSERT_TRUE(r.ok());
  const json& list = r.value()["printers"];
  ASSERT_EQ(list.size(), max_inventory_printers);
  EXPECT_EQ(list[63]["name"], "P63");
  EXPECT_EQ(list[0]["driver"], std::string(255, 'd'));
  EXPECT_EQ(list[1]["status"], std::string(256, 's'));
}

// The text is well-formed JSON, and an array inside the list would merely be dropped like any
// other entry that is no object. The refusal can therefore come only from a limit on the nesting.
TEST(PrinterInventory, DeepNestingIsRefusedBeforeParsing) {
  const std::string deep = "{\"printers\": [" + std::string(5000, '[') + std::string(5000, ']') + "]}";
  EXPECT_FALSE(read_printer_inventory(deep).ok());
}

// Replies are scripted under the decoded path with "d 1", while the recorded raw_path shows
// "d%201". The space in the id is deliberate: it reveals an id that was put into the path without
// encoding.
class CustomerPrintersTest : public testing_support::SignedInServerTest {
 protected:
  static void script(const std::string& method, const std::string& path, int status, const json& body) {
    script_reply(method, path, status, body);
  }
  // Wraps the given output as a successful agent reply. The printer text sits as a string inside
  // "data", so it is parsed separately from the reply around it.
  static void script_output(const std::string& output) {
    script("POST", "/api/devices/d 1/commands/script.run", 200,
           {{"success", true}, {"data", {{"output", output}, {"exitCode", 0}}}});
  }
};

TEST_F(CustomerPrintersTest, WithoutReadingOnTheDeviceOneGetOfTheReport) {
  const struct {
    CustomerReport kind;
    const char* path;
  } cases[] = {{CustomerReport::Quality, "/api/devices/d%201/quality"},
               {CustomerReport::Printers, "/api/devices/d%201/printers"}};
  for (const auto& c : cases) {
    // Clears what the previous case scripted and recorded, otherwise the count of one request
    // would fail in the second round.
    reset_server();
    script("GET", "/api/devices/d 1/" + std::string(report_section(c.kind)), 200, {{"items", json::array()}});
    api::ApiResult r = customer_printers_thread(client, "d 1", c.kind, false);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value(), json::parse(R"({"items": []})"));
    const json seen = requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["method"], "GET");
    EXPECT_EQ(seen[0]["raw_path"], c.path);
  }
  reset_server();
  EXPECT_FALSE(customer_printers_thread(client, "", CustomerReport::Quality, false).ok());
  EXPECT_EQ(requests().size(), 0u) << "an empty id sends nothing";
}

// Three requests in a fixed order: the script runs on the device, the rebuilt inventory is posted,
// and the report is fetched. What comes back to the caller is the reply to the last GET,
// recognisable by its takenAt, and not the inventory that was just posted.
TEST_F(CustomerPrintersTest, ReadingOnTheDeviceRunsTheScriptStoresTheRebuiltInventoryAndReadsItBack) {
  script_output("{\"printers\":[{\"name\":\"HP\",\"isDefault\":true,\"secret\":\"x\"}]}\r\n");
  script("POST", "/api/devices/d 1/printers", 200, json::object());
  script("GET", "/api/devices/d 1/printers", 200, {{"takenAt", "2026-12-16T08:00:00Z"}});
  api::ApiResult r = customer_printers_thread(client, "d 1", CustomerReport::Printers, true);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value()["takenAt"], "2026-12-16T08:00:00Z");

  const json seen = requests();
  // Must hold before the entries are indexed below; it also rules out an additional request.
  ASSERT_EQ(seen.size(), 3u);
  const json command = json::parse(seen[0]["body"].get<std::string>());
  // The command as a whole gets 75 seconds and the script in it 60, so the script's own limit runs
  // out 15 seconds earlier and its result still has time to arrive.
  EXPECT_EQ(command["timeoutSeconds"], 75);
  EXPECT_EQ(command["args"]["timeoutSeconds"], 60);
  EXPECT_EQ(command["args"]["script"], printer_inventory_script);
  EXPECT_EQ(seen[1]["method"], "POST");
  EXPECT_EQ(seen[1]["raw_path"], "/api/devices/d%201/printers");
  const json stored = json::parse(seen[1]["body"].get<std::string>());
  EXPECT_EQ(stored["printers"].size(), 1u);
  EXPECT_EQ(stored["printers"][0]["name"], "HP");
  EXPECT_EQ(stored["printers"][0]["isDefault"], true);
  // The additional key was in the device's output, so its absence shows that the rebuilt inventory
  // is posted and not the raw output.
  EXPECT_FALSE(stored["printers"][0].contains("secret"));
  EXPECT_EQ(seen[2]["method"], "GET");
}

// The number of requests shows where the worker stopped: one when the output or the agent's answer
// is bad, two when storing is refused. Each part resets the server first, so its count starts at
// zero.
TEST_F(CustomerPrintersTest, FailuresStopAtTheirStep) {
  // Junk output: nothing is stored.
  script_output("Get-Printer : The term is not recognized");
  api::ApiResult junk = customer_printers_thread(client, "d 1", CustomerReport::Printers, true);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().message, invalid_inventory_text);
  EXPECT_EQ(requests().size(), 1u);

  // The agent refuses: its text, nothing stored.
  reset_server();
  // The HTTP status is 200 here; the failure is told by "success": false in the body, and the
  // agent's own text has to reach the caller unchanged.
  script("POST", "/api/devices/d 1/commands/script.run", 200, {{"success", false}, {"error", "Agent ni dosegljiv."}});
  api::ApiResult refused = customer_printers_thread(client, "d 1", CustomerReport::Printers, true);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Agent ni dosegljiv.");
  EXPECT_EQ(requests().size(), 1u);

  // The POST is refused: no GET follows.
  reset_server();
  script_output("{\"printers\":[]}");
  script("POST", "/api/devices/d 1/printers", 403, {{"title", "Ni dovoljeno."}});
  EXPECT_FALSE(customer_printers_thread(client, "d 1", CustomerReport::Printers, true).ok());
  // Fetching after a refused POST would return an older report as if it were the new reading, so
  // the chain has to end at the second request.
  EXPECT_EQ(requests().size(), 2u);
}

}  // namespace
}  // namespace vv::device_tools
