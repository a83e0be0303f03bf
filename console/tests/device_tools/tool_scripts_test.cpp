// Device-tool scripts: the wrapping and limits sent to the agent, the output
// read into findings, the JSON hand-over and the service list, against the
// private test server where a request is involved.
#include "device_tools/tool_scripts.h"

#include <gtest/gtest.h>

#include "device_tools/tech_sheet_data.h"
#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using checks::ScriptFinding;
using json = nlohmann::json;

// Runs the script functions as a signed-in client against the test server. A test either scripts
// the reply for a path or lets the server's fake agent answer.
class ToolScriptTest : public testing_support::SignedInServerTest {
 protected:
  // The fake agent keeps its own record of the bodies it received, so it is reset before each
  // test; otherwise a count of exactly one body could include those of an earlier test.
  void SetUp() override {
    SignedInServerTest::SetUp();
    testing_support::test_server().control("POST", "/__test/agent", {{"reset", true}});
  }
  // The one script.run body the server saw.
  static json sent_body() {
    // EXPECT is used because the ASSERT macros return without a value and so work only in void
    // functions. The null returned below keeps an empty list from being indexed.
    const json seen = requests();
    EXPECT_EQ(seen.size(), 1u);
    if (seen.empty()) return nullptr;
    return json::parse(seen[0]["body"].get<std::string>());
  }
};

TEST_F(ToolScriptTest, SendsTheWrappedBodyWithBothLimits) {
  script_reply("POST", "/api/devices/dev 1/commands/script.run", 200,
               {{"success", true},
                {"data", {{"output", "KX|OK|Spooler|teče\r\nKX|NAPAKA|a/b|c d\nšum\n"}, {"exitCode", 1}, {"timedOut", true}}}});
  const std::string body = "Kx 'OK' 'Spooler' 'teče'";
  // The scripted reply reports exit code 1 and a timeout, yet the call succeeds: what was printed
  // still counts. Lines may end in CRLF or LF, and a line without the KX prefix is kept under
  // "Drugi izpis" as information.
  const FindingsResult r = run_tool_script(client, "dev 1", body, 120);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), (Findings{{"Spooler", "teče", FindingLevel::Ok},
                                 {"a/b", "c d", FindingLevel::Napaka},
                                 {"Drugi izpis", "šum", FindingLevel::Info}}));
  const json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  // The reply was scripted under the plain path, but on the wire the space in the id must be %20.
  EXPECT_EQ(seen[0]["raw_path"], "/api/devices/dev%201/commands/script.run");
  const json sent = json::parse(seen[0]["body"].get<std::string>());
  // The outer limit is 15 s longer than the script's own 120 s, so the script's limit runs out
  // first and the agent has time left to answer.
  EXPECT_EQ(sent["timeoutSeconds"], 135);
  EXPECT_EQ(sent["args"]["timeoutSeconds"], 120);
  EXPECT_EQ(sent["args"].size(), 2u);
  // The line breaks around the body matter: if it ended in a PowerShell comment, that comment
  // would otherwise swallow the closing brace of the try block.
  EXPECT_EQ(sent["args"]["script"], std::string(checks::script_prelude) + "try {\n" + body +
                                        "\n} catch { Kx 'NAPAKA' 'Pregled ni uspel' $_.Exception.Message }\n");
}

TEST_F(ToolScriptTest, TheAgentsCannedOutputBecomesFindings) {
  // No reply is scripted here, so the fake agent answers with its own five findings.
  const FindingsResult r = run_tool_script(client, "dev-1", "# pregled: pot\nKx 'OK' 'x' 'y'", 90);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r.value().size(), 5u);
  EXPECT_EQ(r.value()[3], (ScriptFinding{"TLS do strežnika", "certifikat ni zaupanja vreden", FindingLevel::Napaka}));
  const json bodies = testing_support::test_server().control("GET", "/__test/agent")["bodies"];
  ASSERT_EQ(bodies.size(), 1u);
  // The same margin as seen by the agent: 90 + 15 = 105 outside, 90 inside.
  EXPECT_EQ(bodies[0]["body"]["timeoutSeconds"], 105);
  EXPECT_EQ(bodies[0]["body"]["args"]["timeoutSeconds"], 90);
}

// The worker wraps its text in the same way but reports a caught error as "Ukaz ni uspel", where
// run_tool_script says "Pregled ni uspel".
TEST_F(ToolScriptTest, TheWorkerCatchesAsUkazNiUspel) {
  const FindingsResult r = tool_script_thread(client, "dev-1", "Restart-Service Spooler", 60);
  ASSERT_TRUE(r.ok()) << r.error().message;
  const std::string script = sent_body()["args"]["script"].get<std::string>();
  // Only the end is compared, because the shared prelude comes before it; the exact whole is
  // checked in the first test.
  EXPECT_TRUE(script.ends_with("try {\nRestart-Service Spooler\n} catch { Kx 'NAPAKA' 'Ukaz ni uspel' "
                               "$_.Exception.Message }\n"))
      << script;
}

TEST_F(ToolScriptTest, OutputsAndFailures) {
  const std::string path = "/api/devices/d1/commands/script.run";
  // No text output: no findings, and no failure.
  script_reply("POST", path, 200, {{"success", true}, {"data", {{"exitCode", 0}}}});
  FindingsResult r = run_tool_script(client, "d1", "x", 30);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().empty());
  // Output that is not text is treated like missing output and not as an error.
  script_reply("POST", path, 200, {{"success", true}, {"data", {{"output", 17}}}});
  r = run_tool_script(client, "d1", "x", 30);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().empty());
  // The agent's failure text is the tool's error, unchanged.
  script_reply("POST", path, 200, {{"success", false}, {"error", "Agent ni odgovoril v 30 s."}});
  r = run_tool_script(client, "d1", "x", 30);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Agent ni odgovoril v 30 s.");
  // Status 200 with success false is still a failure, and without an error text the fallback
  // wording is used.
  script_reply("POST", path, 200, {{"success", false}});
  r = run_tool_script(client, "d1", "x", 30);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "Ukaz ni uspel.");
  // An empty id sends nothing.
  reset_server();
  // The id is part of the request path, so an empty one is refused before anything is sent.
  EXPECT_FALSE(run_tool_script(client, "", "x", 30).ok());
  EXPECT_TRUE(requests().empty());
}

TEST(FindingsJson, RoundTripAndOrder) {
  const Findings findings = {{"Spooler", "teče", FindingLevel::Ok},
                             {"Podatek", "", FindingLevel::Info},
                             {"a", "b", FindingLevel::Opoz},
                             {"Pregled ni uspel", "Dostop je zavrnjen.", FindingLevel::Napaka}};
  const json packed = findings_to_json(findings);
  // The keys come out in alphabetical order because the library's default object type sorts them;
  // the order in which they were added has no effect.
  EXPECT_EQ(packed[0].dump(), R"({"d":"teče","l":"OK","t":"Spooler"})");
  EXPECT_EQ(packed[1]["l"], "INFO");
  EXPECT_EQ(findings_from_json(packed), findings);
  // No findings must give an empty array, not null, so the reader gets the same type in every
  // case.
  EXPECT_EQ(findings_to_json({}), json::array());
}

// Six elements give six findings, since nothing is dropped. A field that is missing or not text
// reads as empty, and an extra key is ignored. Level names must match exactly, so "napaka" in
// lower case falls back to Info.
TEST(FindingsJson, DamagedElementsReadAsInfo) {
  const json damaged = json::parse(R"([{"l":"INFO","t":"a","d":"b"}, {"l":"napaka","t":1}, {"t":"c"},
      7, {"l":"OPOZ","d":null}, {"l":"NAPAKA","t":"x","d":"y","z":1}])");
  EXPECT_EQ(findings_from_json(damaged), (Findings{{"a", "b", FindingLevel::Info},
                                                    {"", "", FindingLevel::Info},
                                                    {"c", "", FindingLevel::Info},
                                                    {"", "", FindingLevel::Info},
                                                    {"", "", FindingLevel::Opoz},
                                                    {"x", "y", FindingLevel::Napaka}}));
  EXPECT_TRUE(findings_from_json(json::object()).empty());
  // This is a JSON string that happens to hold brackets; it is not parsed a second time.
  EXPECT_TRUE(findings_from_json("[]").empty());
}

TEST(ServiceRows, ReadInOrderSkippingNameless) {
  const json list = json::parse(R"([
    {"name":"Spooler","displayName":"Tiskalniška vrsta","status":"Running","startType":"Automatic"},
    {"name":"","displayName":"Prazno","status":"Running","startType":"Automatic"},
    "Spooler", {"displayName":"brez imena"}, {"name":5},
    {"name":"Spooler2","status":"running","startType":"automatic"},
    {"name":"abc_1234","displayName":7,"status":"Running","startType":"Manual"}])");
  // Three of the seven elements remain: those without a non-empty text name are skipped. "Running"
  // and "Automatic" are compared with their case, so Spooler2 has both flags false, and a display
  // name that is not text becomes empty.
  EXPECT_EQ(parse_service_rows(list), (std::vector<ServiceRow>{{"Spooler", "Tiskalniška vrsta", true, true},
                                                               {"Spooler2", "", false, false},
                                                               {"abc_1234", "", true, false}}));
  EXPECT_TRUE(parse_service_rows(json::object({{"name", "Spooler"}})).empty());
  // One at a time, past the skipped elements, then nothing.
  auto it = list.cbegin();
  // Each call moves the iterator past the element it returns, so these checks depend on their
  // order. The second call has to step over four unusable elements to reach Spooler2.
  ASSERT_EQ(service_row(it, list.cend())->name, "Spooler");
  ASSERT_EQ(service_row(it, list.cend())->name, "Spooler2");
  ASSERT_EQ(service_row(it, list.cend())->name, "abc_1234");
  EXPECT_FALSE(service_row(it, list.cend()));
}

// The notes are an extra: when the server refuses them, the device record is still delivered and
// the call succeeds.
TEST_F(ToolScriptTest, TechSheetWithNotesRefusedKeepsTheRecord) {
  script_reply("GET", "/api/devices/dev-a1/notes", 403, {{"title", "Ni dovoljenja."}});
  const api::ApiResult r = tech_sheet_thread(client, "dev-a1");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value()["d"].is_object());
  EXPECT_TRUE(r.value()["n"].is_null());
  // Two keys in all, so "n" is present with a null value and not left out.
  EXPECT_EQ(r.value().size(), 2u);
}

}  // namespace
}  // namespace vv::device_tools
