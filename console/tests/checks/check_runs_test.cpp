// Running checks: the reply rules, the row texts, and one device's checks
// against the private test server, strictly one after another.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "checks/check_runs.h"
#include "checks/checks_tab.h"
#include "support/signed_in_server_test.h"

namespace vv::checks {
namespace {

using json = nlohmann::json;

// A line of the form KX|level|title|detail becomes a finding, while other text is kept as a single
// Info finding under "Drugi izpis". With nothing but blanks the check fails and names the exit
// code as JSON, so a missing code reads null and the string "x" keeps its quotes. An error reply
// passes its own message on.
TEST(CheckReply, FindingsOrTheFailedText) {
  const struct {
    api::ApiResult reply;
    CheckResult want;
  } cases[] = {
      {json{{"output", "KX|OK|Prehod|3 ms\n"}, {"exitCode", 0}},
       finished_check({{"Prehod", "3 ms", FindingLevel::Ok}})},
      {json{{"output", "samo besedilo\n"}}, finished_check({{"Drugi izpis", "samo besedilo", FindingLevel::Info}})},
      {json{{"output", ""}, {"exitCode", 1}}, failed_check("Skripta ni vrnila ugotovitev (izhodna koda 1).")},
      {json{{"output", "  \n\n"}}, failed_check("Skripta ni vrnila ugotovitev (izhodna koda null).")},
      {json{{"output", 7}, {"exitCode", "x"}}, failed_check("Skripta ni vrnila ugotovitev (izhodna koda \"x\").")},
      {json(nullptr), failed_check("Skripta ni vrnila ugotovitev (izhodna koda null).")},
      {api::ApiResult(make_error("Agent se ni odzval.")), failed_check("Agent se ni odzval.")},
  };
  for (const auto& c : cases) EXPECT_EQ(result_of_reply(c.reply), c.want);
}

TEST(CheckRows, StatusTextsByState) {
  CheckRuns runs;
  // Sizes the results first; the assignments by index below need those elements to exist.
  make_results_whole(runs);
  runs.results[1] = failed_check("x");
  runs.results[2] = finished_check({{"a", "", FindingLevel::Napaka}, {"b", "", FindingLevel::Opoz},
                                    {"c", "", FindingLevel::Opoz}});
  runs.results[3] = finished_check({{"a", "", FindingLevel::Opoz}, {"b", "", FindingLevel::Info}});
  runs.results[4] = finished_check({{"a", "", FindingLevel::Ok}, {"b", "", FindingLevel::Info}});
  runs.results[5] = finished_check({{"a", "", FindingLevel::Napaka}});
  // Check 2 already has a result and is queued again, so its row must show the queue and not the
  // old counts.
  runs.queue = {6, 2};
  runs.running = 0;
  // An open channel is what marks a check as running; the index in running alone does not say so.
  runs.reply.channel = make_channel<api::ApiResult>();
  const struct {
    std::size_t index;
    const char* text;
    RowTone tone;
  } cases[] = {{0, "teče …", RowTone::Accent},  {1, "ni uspelo", RowTone::Danger}, {2, "v vrsti", RowTone::Muted},
               {3, "1 O", RowTone::Warning},     {4, "V redu", RowTone::Success},  {5, "1 N · 0 O", RowTone::Danger},
               {6, "v vrsti", RowTone::Muted},   {7, "", RowTone::None}};
  // Errors bring both counts, even a zero, as in "1 N · 0 O"; warnings alone give "1 O". Info
  // findings do not stop a row from reading "V redu".
  for (const auto& c : cases) {
    const RowStatus s = row_status(runs, c.index);
    EXPECT_EQ(s.text, c.text) << c.index;
    EXPECT_EQ(s.tone, c.tone) << c.index;
  }
  // Once out of the queue, row 2 falls back to its stored result of one error and two warnings.
  runs.queue.clear();
  EXPECT_EQ(row_status(runs, 2).text, "1 N · 2 O");
}

TEST(TabLayout, ListRowsWidthsAndScroll) {
  EXPECT_EQ(list_row_top(0), 0);
  // A row takes 42 and a gap of 3, so row 19 starts at 19 * 45 = 855. Row 20 starts at 20 * 45 +
  // 30 = 930, because the heading comes before it.
  EXPECT_EQ(list_row_top(19), 855);
  EXPECT_EQ(list_row_top(20), 930);  // after the 30 of "ORODJA"
  // Row 30 starts at 30 * 45 + 30 = 1380 and ends, gap included, at 1425, the content height used
  // in the scroll cases below.
  EXPECT_EQ(list_row_top(30) + 42 + 3, list_content_height);
  EXPECT_EQ(list_width(699), 220);
  EXPECT_EQ(list_width(700), 280);
  EXPECT_EQ(clamp_scroll(-5, 1425, 400), 0);
  // The furthest scroll is content less view, 1425 - 400 = 1025. A view taller than the content,
  // as in the next case, leaves only 0.
  EXPECT_EQ(clamp_scroll(2000, 1425, 400), 1025);
  EXPECT_EQ(clamp_scroll(30, 1425, 1500), 0);
}

TEST(TabLayout, AnyRunningSlotKeepsFramesComing) {
  // Each slot of the tab on its own, the note saves of both reports among them.
  using Fill = void (*)(ChecksTabState&);
  const Fill slots[] = {
      [](ChecksTabState& s) { s.runs.reply.channel = make_channel<api::ApiResult>(); },
      [](ChecksTabState& s) { s.note_save.channel = make_channel<api::ApiResult>(); },
      [](ChecksTabState& s) { s.quality.request.channel = make_channel<api::ApiResult>(); },
      [](ChecksTabState& s) { s.printers.request.channel = make_channel<api::ApiResult>(); },
      [](ChecksTabState& s) { s.plans_loader.channel = make_channel<PlansLoad>(); },
      [](ChecksTabState& s) { s.sheet.fetch.channel = make_channel<api::ApiResult>(); },
      [](ChecksTabState& s) { s.sheet.note_save.channel = make_channel<api::ApiResult>(); },
  };
  EXPECT_FALSE(tab_busy(ChecksTabState{}));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    // A fresh state for each slot, so that one filled earlier cannot hide a slot that tab_busy
    // forgets.
    ChecksTabState s;
    slots[i](s);
    EXPECT_TRUE(tab_busy(s)) << i;
  }
}

TEST(ScriptServer, OnlyNamesAndAddressLiteralsGoIntoAScript) {
  const struct {
    const char* address;
    bool ok;
  } cases[] = {{"https://vuvi.example.si", true},    {"http://127.0.0.1:8443/x", true}, {"https://a-b.c.", true},
               {"https://o'hara.si", false},         {"https://a..b", false},           {"https://-a.si", false},
               {"ftp://a.si", false},                {"https://a.si:99999", false},     {"https://x_y.si", false}};
  for (const auto& c : cases) EXPECT_EQ(script_server(c.address).has_value(), c.ok) << c.address;
}

// Plays the part of the tab: scripts the server's answers for device d1 and pumps replies, since a
// queue moves on only when a reply is taken.
class CheckRunsTest : public testing_support::SignedInServerTest {
 protected:
  static void reply(const json& body, int times = 1) {
    script_reply("POST", "/api/devices/d1/commands/script.run", 200, body, times);
  }
  // Takes replies as the tab's frames would until nothing runs.
  void run_out(CheckRuns& runs) {
    // Gives up after 2000 rounds of at least 5 ms, some ten seconds, so a lost reply fails the
    // test instead of hanging it.
    for (int i = 0; i < 2000 && check_running(runs); ++i) {
      take_check_reply(nullptr, runs, client, "d1");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its own
    // expectations.
    ASSERT_FALSE(check_running(runs));
  }
};

TEST_F(CheckRunsTest, OneCheckSendsItsScriptAndLimits) {
  reply({{"success", true}, {"data", {{"output", "KX|OPOZ|Prehod|ne odgovarja\nKX|OK|DNS|1 ms\n"}, {"exitCode", 0}}}});
  CheckRuns runs;
  start_check_run(nullptr, runs, client, "d1", 0);
  ASSERT_TRUE(check_running(runs));
  run_out(runs);
  EXPECT_EQ(runs.results[0].state, CheckState::Finished);
  EXPECT_EQ(runs.results[0].findings.size(), 2u);
  EXPECT_FALSE(runs.run_times[0].empty());
  const json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  // The server records each body as text, so it is parsed a second time here.
  const json body = json::parse(seen[0]["body"].get<std::string>());
  const std::uint64_t limit = check_catalogue[0].time_limit_seconds;
  EXPECT_EQ(body["args"]["timeoutSeconds"], limit);
  // The request is given 15 seconds more than the script itself, so the script's own limit runs
  // out first.
  EXPECT_EQ(body["timeoutSeconds"], limit + 15);
  const std::string script = body["args"]["script"].get<std::string>();
  EXPECT_EQ(script.rfind(std::string(script_prelude), 0), 0u);
  EXPECT_NE(script.find("$Server = '127.0.0.1'"), std::string::npos);
  EXPECT_NE(script.find("$Port = " + std::to_string(testing_support::test_server().port)), std::string::npos);
}

TEST_F(CheckRunsTest, AllTwentyRunOneAfterAnotherAndAFailureDoesNotStopThem) {
  // Replies are used up in order: 3 good ones for checks 0 to 2, one failure for check 3 and 16
  // with an error finding for checks 4 to 19, 20 in all.
  reply({{"success", true}, {"data", {{"output", "KX|OK|a|b\n"}}}}, 3);
  reply({{"success", false}, {"error", "Ukaz je potekel."}});
  reply({{"success", true}, {"data", {{"output", "KX|NAPAKA|a|b\n"}}}}, 16);
  CheckRuns runs;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < check_count; ++i) order.push_back(i);
  run_checks(nullptr, runs, client, "d1", order);
  // run_checks starts the first check at once, which leaves 19 of the 20 waiting.
  EXPECT_EQ(runs.queue.size(), 19u);
  // The next check waits for the frame that takes this one's reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(requests().size(), 1u);
  run_out(runs);
  EXPECT_EQ(runs.results[3], failed_check("Ukaz je potekel."));
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(runs.results[i].state, CheckState::Finished);
  for (std::size_t i = 4; i < check_count; ++i) EXPECT_EQ(row_status(runs, i).text, "1 N · 0 O") << i;

  const json seen = requests();
  ASSERT_EQ(seen.size(), check_count);
  for (std::size_t i = 0; i < check_count; ++i) {
    const json body = json::parse(seen[i]["body"].get<std::string>());
    EXPECT_EQ(body["args"]["timeoutSeconds"], check_catalogue[i].time_limit_seconds) << i;
    EXPECT_NE(body["args"]["script"].get<std::string>().find(std::string(check_catalogue[i].body)), std::string::npos)
        << "in catalogue order: " << i;
  }
}

TEST_F(CheckRunsTest, AnUnreadableServerAddressFailsTheFirstAndRunsNothing) {
  auto bad = api::connect("ftp://nowhere");
  // Whether connect refuses the address or returns a client for it, the run below gets a client
  // without a usable http address.
  api::Client client_bad = bad.ok() ? bad.value() : api::Client{};
  CheckRuns runs;
  const std::size_t order[] = {0, 1, 2};
  run_checks(nullptr, runs, client_bad, "d1", order);
  EXPECT_FALSE(check_running(runs));
  // The whole queue is dropped, not just the first check: the same address would fail each of
  // them. Check 1 therefore stays NotRun instead of being marked as failed.
  EXPECT_TRUE(runs.queue.empty());
  EXPECT_EQ(runs.results[0], failed_check(bad_server_address_text));
  EXPECT_EQ(runs.results[1].state, CheckState::NotRun);
  EXPECT_EQ(requests().size(), 0u);
}

}  // namespace
}  // namespace vv::checks
