// The tools' request workers against the private test server: the exact
// requests in their order, the limit of stored snapshots, ids percent-encoded,
// and how one failed request changes the reply.
#include <gtest/gtest.h>

#include "device_tools/analysis_tools.h"
#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;
using testing_support::test_server;

// Tests the functions that make the requests directly, without drawing a tool, and compares
// everything the server recorded with the expected list. A superfluous, missing or reordered
// request therefore fails the test.
class ToolWorkersTest : public testing_support::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    test_server().control("POST", "/__test/agent", {{"reset", true}});
  }
  // "METHOD raw path?query" of every request the server saw, in order.
  static std::vector<std::string> seen() {
    // The raw path is used because it still has the percent-encoding as sent; a decoded path could
    // not show whether an id was escaped.
    std::vector<std::string> out;
    for (const json& r : requests()) out.push_back(r["method"].get<std::string>() + " " + r["raw_path"].get<std::string>());
    return out;
  }
  static void script(const std::string& method, const std::string& path, int status, const json& body) {
    script_reply(method, path, status, body);
  }
};

TEST_F(ToolWorkersTest, TimelineMakesFiveGetsInOrder) {
  // The id holds a space and a question mark on purpose: unescaped, the question mark would end
  // the path and begin the query.
  const api::ApiResult r = timeline_requests(client, "dev ?1");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(seen(), (std::vector<std::string>{
                        "GET /api/devices/dev%20%3F1/events?limit=1000",
                        "GET /api/devices/dev%20%3F1/notes",
                        "GET /api/devices/dev%20%3F1/messages",
                        "GET /api/alerts",
                        "GET /api/audit?targetId=dev%20%3F1&limit=300",
                    }));
  for (const char* key : {"ev", "notes", "msgs", "alerts", "audit"}) EXPECT_FALSE(r.value()[key].is_null()) << key;
}

// The sources do not weigh the same. A failed notes request leaves null under its key and the
// others are still asked, while a failure of the events ends the whole load.
TEST_F(ToolWorkersTest, TimelineFailuresOfOneSource) {
  script("GET", "/api/devices/dev-1/notes", 500, {{"title", "Opombe niso dosegljive."}});
  const api::ApiResult r = timeline_requests(client, "dev-1");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value()["notes"].is_null());
  EXPECT_FALSE(r.value()["msgs"].is_null());
  EXPECT_EQ(seen().size(), 5u);

  // The events' failure is the reply, and nothing else is asked.
  reset_server();
  // The reply is scripted without the query, although the request carries "?limit=1000".
  script("GET", "/api/devices/dev-1/events", 500, {{"title", "Dogodki niso dosegljivi."}});
  const api::ApiResult failed = timeline_requests(client, "dev-1");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "Dogodki niso dosegljivi.");
  EXPECT_EQ(seen().size(), 1u);

  // Applied to a state, a failure keeps the last timeline and shows its text.
  TimelineState state;
  // A good reply is applied first, so that the failure below has something it could wrongly erase.
  apply_timeline_reply(state, json{{"ev", json::array({{{"timestamp", "2026-03-05T08:00:00Z"},
                                                         {"type", "state.online"}}})}},
                       "dev-1", 1772701620);
  ASSERT_EQ(state.entries.size(), 1u);
  EXPECT_EQ(state.availability.kind, 0);
  // The failure sets the error text but leaves the entries, so the user keeps the last timeline
  // that loaded.
  apply_timeline_reply(state, failed, "dev-1", 1772701620);
  EXPECT_EQ(state.error, "Dogodki niso dosegljivi.");
  EXPECT_EQ(state.entries.size(), 1u);
}

// The limit is made up of the metrics, the agent command, the list of snapshots and at most twelve
// single snapshots: 3 + 12 = 15. The list here has 30 entries, so without the cap there would be
// far more.
TEST_F(ToolWorkersTest, LoadTrendAsksAtMostFifteenRequests) {
  const std::string dev = "/api/devices/dev-1";
  script("GET", dev + "/metrics", 200,
         json::array({{{"timestamp", "2026-03-05T08:00:00Z"}, {"disk", 40}, {"cpu", 5}}}));
  json list = json::array();
  for (int i = 0; i < 30; ++i) list.push_back({{"id", "s" + std::to_string(i)}, {"takenAt", "2026-03-0" + std::to_string(1 + i % 5) + "T08:00:00Z"}});
  list[1] = {{"id", 7}};  // counts towards the twelve, asks nothing
  script("GET", dev + "/health-snapshots", 200, list);
  script("GET", "/api/health-snapshots/s0", 200, {{"data", {{"disks", json::array({{{"model", "SSD"}, {"wearPercent", 3}}})}}}});
  // Each gets a reply with an empty "data" object; s5 is left out because it is scripted to fail
  // below.
  for (int i = 2; i < 12; ++i)
    if (i != 5) script("GET", "/api/health-snapshots/s" + std::to_string(i), 200, {{"data", json::object()}});
  script("GET", "/api/health-snapshots/s5", 404, {{"title", "Ni posnetka."}});

  const LoadTrendReply reply = load_trend_requests(client, "dev-1", "2026-02-19T09:07:00+00:00");
  // The second alternative of the variant holds the values and the first an error text, so a null
  // pointer here means the load failed.
  const auto* values = std::get_if<1>(&reply.value);
  ASSERT_NE(values, nullptr);
  // The plus sign of the time must go out as %2B, since a bare plus in a query is commonly read as
  // a space.
  std::vector<std::string> expected = {"GET " + dev + "/metrics?from=2026-02-19T09%3A07%3A00%2B00%3A00",
                                       "POST " + dev + "/commands/health.snapshot", "GET " + dev + "/health-snapshots",
                                       "GET /api/health-snapshots/s0"};
  for (int i = 2; i < 12; ++i) expected.push_back("GET /api/health-snapshots/s" + std::to_string(i));
  // Fourteen requests, not fifteen: the entry with the numeric id used one of the twelve places
  // without asking anything.
  EXPECT_EQ(seen(), expected);
  EXPECT_LE(expected.size(), 15u);
  const json& history = (*values)[1]["history"];
  // Twelve places, less the numeric id and less s5, leave ten.
  ASSERT_EQ(history.size(), 10u);  // s5 failed and is skipped
  // The two parts come from different replies: "disks" from the single snapshot and "takenAt" from
  // its entry in the list.
  EXPECT_EQ(history[0], (json{{"disks", json::array({{{"model", "SSD"}, {"wearPercent", 3}}})},
                              {"takenAt", "2026-03-01T08:00:00Z"}}));
  // A snapshot without disks keeps its place in the history, with null for the disks.
  EXPECT_TRUE(history[1]["disks"].is_null());
  EXPECT_EQ((*values)[0].size(), 1u);
  // The fake agent answers the snapshot command without data.
  EXPECT_TRUE((*values)[1]["now"].is_null());
}

TEST_F(ToolWorkersTest, LoadTrendFailures) {
  // Metrics failed: the error text, nothing else asked, the lines stay.
  script("GET", "/api/devices/dev-1/metrics", 503, {{"title", "Meritve niso na voljo."}});
  LoadTrendReply failed = load_trend_requests(client, "dev-1", "x");
  ASSERT_EQ(std::get<0>(failed.value), "Meritve niso na voljo.");
  EXPECT_EQ(seen().size(), 1u);
  LoadTrendState state;
  // An earlier line is put in so that the test can tell whether a failure clears it.
  state.lines.push_back({"Meritve", "prej", checks::FindingLevel::Info});
  apply_load_trend_reply(state, std::move(failed), TrendClock{});
  EXPECT_EQ(state.error, "Meritve niso na voljo.");
  EXPECT_EQ(state.lines.size(), 1u);

  // The agent and the snapshot list failed: the metrics still give their lines, "Diski zdaj" says why.
  reset_server();
  script("GET", "/api/devices/dev-1/metrics", 200, json::array());
  script("POST", "/api/devices/dev-1/commands/health.snapshot", 200, {{"success", false}, {"error", "Ni agenta."}});
  script("GET", "/api/devices/dev-1/health-snapshots", 500, {{"title", "x"}});
  LoadTrendReply partial = load_trend_requests(client, "dev-1", "x");
  // Metrics, command and list; with no list there are no ids, so no single snapshot is asked for.
  EXPECT_EQ(seen().size(), 3u);
  apply_load_trend_reply(state, std::move(partial), TrendClock{});
  // The same state is used again on purpose: it still held the error of the failed load, and a
  // load that succeeds must clear it.
  EXPECT_TRUE(state.error.empty());
  // The lines are replaced, not added to: the old one is gone. Empty metrics still give their own
  // line.
  ASSERT_EQ(state.lines.size(), 2u);
  EXPECT_EQ(state.lines[0].title, "Meritve");
  EXPECT_EQ(state.lines[1].title, "Diski zdaj");
}

TEST_F(ToolWorkersTest, CompareRequests) {
  script("GET", "/api/devices/dev-1", 200, {{"id", "dev-1"}, {"displayName", "A"}});
  // The reply is scripted for the plain id, while the request must send the slash as %2F;
  // otherwise it would split the id into two path segments.
  script("GET", "/api/devices/d/2", 200, {{"id", "d/2"}, {"displayName", "B"}});
  const api::ApiResult records = compare_devices_requests(client, "dev-1", "d/2");
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /api/devices/dev-1", "GET /api/devices/d%2F2"}));
  (void)records;

  reset_server();
  script("GET", "/api/devices/dev-1", 404, {{"title", "Naprave ni."}});
  const api::ApiResult missing = compare_devices_requests(client, "dev-1", "dev-2");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Naprave ni.");
  // The first device failed, so the second is not asked for: there would be nothing to compare it
  // with.
  EXPECT_EQ(seen().size(), 1u);

  reset_server();
  // Programs are read by a command to each device's agent, hence POST, one device after the other.
  const api::ApiResult programs = compare_software_requests(client, "dev-1", "dev-2");
  ASSERT_TRUE(programs.ok()) << programs.error().message;
  EXPECT_EQ(seen(), (std::vector<std::string>{"POST /api/devices/dev-1/commands/software.list",
                                              "POST /api/devices/dev-2/commands/software.list"}));
  const json bodies = test_server().control("GET", "/__test/agent")["bodies"];
  ASSERT_EQ(bodies.size(), 2u);
  // The command takes no arguments, but "args" is still sent as null, with a limit of 60 s.
  EXPECT_EQ(bodies[0]["body"], (json{{"args", nullptr}, {"timeoutSeconds", 60}}));
  // Both devices answer the fake agent's one program: nothing differs.
  const ProgramLists lists = compare_programs(programs.value()[0], programs.value()[1]);
  EXPECT_TRUE(lists.only_here.empty() && lists.only_there.empty() && lists.different.empty());

  reset_server();
  // The first device answers and the second refuses. The whole comparison fails, because one list
  // alone would make every program look like a difference.
  script("POST", "/api/devices/dev-2/commands/software.list", 200, {{"success", false}});
  const api::ApiResult refused = compare_software_requests(client, "dev-1", "dev-2");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Ukaz ni uspel.");

  reset_server();
  ASSERT_TRUE(device_list_request(client).ok());
  // The devices are asked for in a single page of up to 1000; no further page is requested.
  EXPECT_EQ(seen(), (std::vector<std::string>{"GET /api/devices?page=1&pageSize=1000"}));
}

}  // namespace
}  // namespace vv::device_tools
