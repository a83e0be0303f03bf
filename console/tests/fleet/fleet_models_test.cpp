// The fleet pages' choices apart from drawing: the dashboard's headline and
// inbox thresholds, the device list's filters, counters, customer menu and
// columns, and the home page's quick search and tabs.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <limits>

#include "fleet/dashboard_model.h"
#include "fleet/device_decision.h"
#include "fleet/fleet_filters.h"
#include "fleet/home_model.h"
#include "present/time_text.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

// Feeds hand-written JSON records to the choices behind the dashboard, the device list and the
// home page. Times are counted back from one fixed moment, so the day of the run does not change a
// result. The list and the home page work alike: search_texts prepares the texts of a row, and a
// filter then returns indexes into the unchanged rows. The search index and the cache of visible
// rows keep state between calls, and the number passed with the rows tells them that the list is
// new.
const std::int64_t now_s = *present::parse_rfc3339("2026-03-20T12:00:00Z");

std::string seen_ago(std::int64_t seconds) {
  // RFC 3339 text of now minus the given seconds.
  const std::int64_t t = now_s - seconds;
  // Integer division rounds towards zero, so times before 1970 are shifted to round down: t = -1
  // gives (-1 - 86399) / 86400 = -1, the last day of 1969, and the second of the day stays
  // positive, 86399.
  const present::CivilDate d = present::civil_from_days(t >= 0 ? t / 86400 : (t - 86399) / 86400);
  const std::int64_t sod = t - present::days_from_civil(d.year, d.month, d.day) * 86400;
  char buf[32];
  // The casts make the arguments match %lld whatever integer types the date uses. With a
  // four-digit year the text has 20 characters, well within the buffer.
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(d.year),
                static_cast<long long>(d.month), static_cast<long long>(d.day), static_cast<long long>(sod / 3600),
                static_cast<long long>(sod % 3600 / 60), static_cast<long long>(sod % 60));
  return buf;
}

// ---- dashboard ----

TEST(DashboardModel, OfflineRowsBeginAfterThreeDaysAndGrowToLevelTwoAtNine) {
  // The cases sit on both sides of the limits: 3 × 86,400 = 259,200 and 9 × 86,400 = 777,600
  // seconds. The text counts whole days, so 777,599 seconds still read as 8.
  struct Case {
    std::int64_t away;
    bool row;
    int level;
    const char* detail;
  } cases[] = {{259'199, false, 0, ""},
               {259'200, true, 1, "Nazadnje na zvezi pred 3 dnevi"},
               {777'599, true, 1, "Nazadnje na zvezi pred 8 dnevi"},
               {777'600, true, 2, "Nazadnje na zvezi pred 9 dnevi"}};
  for (const Case& c : cases) {
    const json d = {{"id", "d1"}, {"displayName", "PC"}, {"state", "Offline"}, {"lastSeenAt", seen_ago(c.away)}};
    const auto rows = triage_rows({d}, {}, {}, now_s);
    ASSERT_EQ(rows.size(), c.row ? 1u : 0u) << c.away;
    // Cases without a row end here, as rows[0] would be read from an empty vector.
    if (!c.row) continue;
    EXPECT_EQ(rows[0].title, "PC: brez povezave");
    EXPECT_EQ(rows[0].level, c.level) << c.away;
    EXPECT_EQ(rows[0].detail, c.detail);
  }
  // On line or busy devices have no offline row, however old their last sighting.
  for (const char* state : {"Online", "Busy"}) {
    // 900,000 seconds are more than ten days, past both limits, so it is the state that keeps the
    // row away.
    const json d = {{"id", "d1"}, {"displayName", "PC"}, {"state", state}, {"lastSeenAt", seen_ago(900'000)}};
    EXPECT_TRUE(triage_rows({d}, {}, {}, now_s).empty()) << state;
  }
}

TEST(DashboardModel, DiskRowsFromNinetyPercentAndCriticalFromNinetySeven) {
  // The limits apply to the value as sent and the text to the rounded one: 96.9 shows as 97 % yet
  // stays at level 2, and 89.9 gets no row although it would round to 90.
  struct Case {
    double percent;
    bool row;
    int level;
    const char* shown;
  } cases[] = {{89.9, false, 0, ""},        {90, true, 2, "Zasedeno 90 %"},   {92.4, true, 2, "Zasedeno 92 %"},
               {92.6, true, 2, "Zasedeno 93 %"}, {96.9, true, 2, "Zasedeno 97 %"}, {97, true, 3, "Zasedeno 97 %"},
               // A nonsense value past every integer still shows as itself.
               {1e20, true, 3, "Zasedeno 100000000000000000000 %"}};
  for (const Case& c : cases) {
    const json d = {{"id", "d1"}, {"displayName", "PC"}, {"state", "Online"}, {"diskPercent", c.percent}};
    const auto rows = triage_rows({d}, {}, {}, now_s);
    ASSERT_EQ(rows.size(), c.row ? 1u : 0u) << c.percent;
    if (!c.row) continue;
    EXPECT_EQ(rows[0].level, c.level) << c.percent;
    EXPECT_EQ(rows[0].detail, c.shown);
  }
}

TEST(DashboardModel, ApprovalRebootDisabledAndArchivedDevices) {
  // The approval tag is matched without regard to case. It brings the disabled device into the
  // inbox, but with one row: its disk at 99 % adds no second one.
  const json awaiting = {{"id", "n1"}, {"displayName", "Nov"}, {"customerName", "Kmetija"}, {"isDisabled", true},
                         {"tags", {"x", "AWAITING-Approval"}}, {"diskPercent", 99}};
  // Disabled without the approval tag: neither the full disk nor the 23 days of absence makes a
  // row.
  const json disabled = {{"id", "n2"}, {"hostname", "stari"}, {"isDisabled", true}, {"diskPercent", 99},
                         {"state", "Offline"}, {"lastSeenAt", seen_ago(2'000'000)}};
  const json archived = {{"id", "n3"}, {"displayName", "A"}, {"archivedAt", "2026-01-01T00:00:00Z"},
                         {"pendingReboot", true}};
  const json reboot = {{"id", "n4"}, {"hostname", "host-4"}, {"state", "Online"}, {"pendingReboot", true}};
  // A record without an id makes no row, although a reboot is pending.
  const json no_id = {{"displayName", "Brez"}, {"pendingReboot", true}};
  const auto rows = triage_rows({awaiting, disabled, archived, reboot, no_id}, {}, {}, now_s);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Nov (Kmetija): čaka odobritev");
  EXPECT_EQ(rows[0].action, TriageAction::Decide);
  EXPECT_EQ(rows[0].label, "Nov (Kmetija)");
  EXPECT_EQ(rows[0].level, 2);
  // With no display name the host name is used. The row comes last because higher levels go first,
  // 2 before 0.
  EXPECT_EQ(rows[1].title, "host-4: čaka ponovni zagon");
  EXPECT_EQ(rows[1].level, 0);
  // The label for opening is the device's name without the reason that follows it in the title.
  EXPECT_EQ(triage_open_label(rows[1]), "host-4");
}

TEST(DashboardModel, AlertsJobsAndTheSortOrder) {
  // A rule name containing "disk" in whatever case gets the common disk title; another rule's name
  // is the title itself. "critical" raises the level from 1 to 3, and an alert with an empty
  // device id is dropped.
  const std::vector<json> alerts = {
      {{"deviceId", "b"}, {"deviceName", "Beta"}, {"ruleName", "Nizek DISK"}, {"detail", "C: 95 %"}, {"critical", true}},
      {{"deviceId", "a"}, {"deviceName", "Alfa"}, {"kind", "cpu"}, {"ruleName", "Procesor"}, {"detail", "x"}},
      {{"deviceId", ""}, {"deviceName", "Brez"}, {"ruleName", "disk"}},
  };
  // "status" wins over "state": Delta is running by the first and failed by the second, and gets
  // no row. "state" counts where "status" is missing, as for the first job.
  const std::vector<json> jobs = {
      {{"deviceId", "c"}, {"deviceName", "Cilj"}, {"state", "Failed"}, {"action", "install"}},
      {{"deviceId", "d"}, {"deviceName", "Delta"}, {"status", "Running"}, {"state", "Failed"}},
      {{"deviceId", "e"}, {"deviceName", "Eta"}, {"status", "Failed"}, {"name", "Namestitev"}},
      {{"deviceId", "a"}, {"deviceName", "Cilj"}, {"status", "Failed"}},
  };
  const auto rows = triage_rows({}, alerts, jobs, now_s);
  // Two alerts and three failed jobs remain.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].title, "Beta: opozorilo diska");
  EXPECT_EQ(rows[0].level, 3);
  // Level 2, by title, then equal titles by device id.
  EXPECT_EQ(rows[1].title, "Cilj: opravilo ni uspelo");
  EXPECT_EQ(rows[1].device_id, "a");
  // The job has neither "action" nor "name", so its detail is empty. It precedes the job of device
  // "c" with the same title, though it came later in the input.
  EXPECT_EQ(rows[1].detail, "");
  EXPECT_EQ(rows[2].device_id, "c");
  EXPECT_EQ(rows[2].detail, "install");
  EXPECT_EQ(rows[3].title, "Eta: opravilo ni uspelo");
  EXPECT_EQ(rows[3].detail, "Namestitev");
  EXPECT_EQ(rows[4].title, "Alfa: Procesor");
  EXPECT_EQ(rows[4].level, 1);
}

TEST(DashboardModel, EightRowsOrAll) {
  // The arguments are the number of rows and whether the user asked for all; a shorter list is not
  // padded to 8.
  EXPECT_EQ(triage_shown(9, false), 8u);
  EXPECT_EQ(triage_shown(9, true), 9u);
  EXPECT_EQ(triage_shown(8, false), 8u);
  EXPECT_EQ(triage_shown(3, false), 3u);
}

TEST(DashboardModel, HeadlinesAndTheirLines) {
  // An empty summary is not good news: the missing "lastBackup" means that there is no backup,
  // which alone makes the headline red. A null means the same, as the last check shows.
  const DashboardHeadline empty = dashboard_headline(json::object());
  EXPECT_EQ(empty.level, HeadlineLevel::Danger);
  EXPECT_EQ(empty.title, "Nekaj potrebuje vašo pozornost");
  EXPECT_EQ(empty.line, "varnostne kopije še ni");

  // An object without a status does count as a backup, and the missing device counts read as 0.
  const DashboardHeadline clear = dashboard_headline(json{{"lastBackup", json::object()}});
  EXPECT_EQ(clear.title, "Vse deluje");
  EXPECT_EQ(clear.line, "Na zvezi 0 / 0 · strežnik, baza in varnostne kopije so v redu");

  const json busy = {
      {"criticalDevices", 2},
      {"warningDevices", 1},
      {"outdatedAgents", 3},
      {"unreadAlerts", 4},
      {"lastBackup", {{"status", "Succeeded"}}},
      {"health",
       {{"components",
         {{{"name", "Storage"}, {"status", "Critical"}, {"detail", "poln"}},
          {{"name", "Database"}, {"status", "Critical"}},
          {{"name", "Čudno"}, {"status", "Critical"}, {"detail", "x"}},
          {{"name", "Webhooks"}, {"status", "Warning"}, {"detail", "počasi"}},
          {{"status", "Warning"}, {"detail", "brez imena"}}}}}}};
  const DashboardIssues issues = dashboard_issues(busy);
  // Four red issues: the critical devices and the three critical components. Five amber ones:
  // warning devices, outdated agents, unread alerts and the two components with a warning.
  EXPECT_EQ(issues.red.size(), 4u);
  EXPECT_EQ(issues.amber.size(), 5u);
  EXPECT_EQ(issues.amber[1], "Obvestila (webhooki): počasi");
  EXPECT_EQ(issues.amber[2], ": brez imena");
  // With red issues present, the line leaves out the amber ones. A component with no detail keeps
  // its colon with nothing after it, and a name without a known caption appears as sent.
  EXPECT_EQ(dashboard_headline(busy).line,
            "naprave v kritičnem stanju: 2  ·  Prostor na disku: poln  ·  Podatkovna baza:   ·  Čudno: x");

  // 1.5 is not an integer, so it counts as no critical devices and the headline stays amber.
  const json amber = {{"lastBackup", {{"status", "Ok"}}}, {"unreadAlerts", 2}, {"criticalDevices", 1.5}};
  EXPECT_EQ(dashboard_headline(amber).level, HeadlineLevel::Warning);
  EXPECT_EQ(dashboard_headline(amber).line, "neprebrana opozorila: 2");
  EXPECT_EQ(dashboard_headline(json{{"lastBackup", {{"status", "Corrupted"}}}}).line,
            "zadnja varnostna kopija ni uspela");
  EXPECT_EQ(dashboard_headline(json{{"lastBackup", nullptr}}).line, "varnostne kopije še ni");
}

TEST(DashboardModel, SmallTexts) {
  // 3725 = 1 × 3600 + 2 × 60 + 5; from a minute upwards the remaining seconds are dropped.
  EXPECT_EQ(session_duration_text(json{{"durationSeconds", 3725}}), "1 h 2 min");
  EXPECT_EQ(session_duration_text(json{{"durationSeconds", 59}}), "59 s");
  EXPECT_EQ(session_duration_text(json{{"durationSeconds", 60}}), "1 min");
  // A duration that is not an integer is treated like a missing one, and the session reads as
  // still running.
  EXPECT_EQ(session_duration_text(json{{"durationSeconds", 1.5}}), "poteka");
  EXPECT_EQ(session_duration_text(json::object()), "poteka");
  EXPECT_EQ(component_caption(json{{"name", "Wake-on-LAN"}}), "Prebujanje (Wake-on-LAN)");
  EXPECT_EQ(component_caption(json{{"name", "Pošta"}}), "Pošta");
  EXPECT_EQ(component_caption(json{{"name", 3}}), "");
  EXPECT_EQ(health_score_text(json{{"healthScore", 87}}), "87");
  EXPECT_EQ(health_score_text(json::object()), "null");
  // A customer name made up of spaces counts as none, so no separator is left dangling.
  EXPECT_EQ(name_and_customer(json{{"displayName", "PC"}, {"customerName", "  "}}), "PC");
  EXPECT_EQ(name_and_customer(json{{"displayName", "PC"}, {"customerName", "Kovač"}}), "PC · Kovač");
  EXPECT_FLOAT_EQ(online_share(json{{"onlineDevices", 3}, {"totalDevices", 4}}), 0.75f);
  // A total of zero must not be divided by; the share is then 0.
  EXPECT_FLOAT_EQ(online_share(json{{"onlineDevices", 3}, {"totalDevices", 0}}), 0.0f);
  EXPECT_EQ(summary_count(json{{"x", 2.0}}, "x"), 0);
  // The match is exact, so "warning" in lower case is passed over. pos is the caller's cursor:
  // each call resumes behind the last hit, giving 1, then 3, then nothing.
  const json recent = {{{"health", "Healthy"}}, {{"health", "Critical"}}, {{"health", "warning"}}, {{"health", "Warning"}}};
  std::size_t pos = 0;
  EXPECT_EQ(next_unhealthy_device(recent, pos), 1u);
  EXPECT_EQ(next_unhealthy_device(recent, pos), 3u);
  EXPECT_FALSE(next_unhealthy_device(recent, pos));
}

// ---- device list ----

DeviceRows sample_rows() {
  // The word "kranj" is spread over different fields: customer name and tag in the first row, host
  // name in the second, tag alone in the third. The third row also lacks state and health, and the
  // fourth name begins with a space. The index of a row is its id minus one.
  return {
      {{"id", "1"}, {"displayName", "Pisarna"}, {"customerName", "Občina Kranj"}, {"state", "Online"},
       {"health", "Healthy"}, {"tags", {"kranj"}}, {"isFavorite", true}},
      {{"id", "2"}, {"displayName", "Blagajna"}, {"hostname", "kranj-pc"}, {"customerName", "Beta"}, {"state", "Busy"},
       {"health", "Critical"}},
      {{"id", "3"}, {"displayName", "Oznaka"}, {"tags", {"kranj"}}, {"customerName", "alfa"}},
      {{"id", "4"}, {"displayName", " vmes"}, {"customerName", "Alfa"}, {"state", "Offline"}, {"health", "Warning"}},
      {{"id", "5"}, {"displayName", "PC-12"}, {"customerName", "Beta"}, {"state", "Online"}},
  };
}

// Prepares the texts anew for each call, in row order and past the index and the cache, so the
// filter is tested by itself.
std::vector<std::size_t> visible(const DeviceRows& rows, DeviceFilter f) {
  std::vector<SearchTexts> texts;
  for (const auto& r : rows) texts.push_back(search_texts(r));
  return matching_devices(rows, texts, f);
}

TEST(DeviceFilters, SearchQuickFilterCustomerAndFavourites) {
  const DeviceRows rows = sample_rows();
  using V = std::vector<std::size_t>;
  EXPECT_EQ(visible(rows, {search_query("KRANJ")}), (V{0, 1}));  // customer and host name, never the tag
  // The space at the front of a query is kept: " vm" finds " vmes", while " pis" does not find
  // "Pisarna".
  EXPECT_EQ(visible(rows, {search_query(" vm")}), (V{3}));
  EXPECT_EQ(visible(rows, {search_query(" pis")}), V{});
  EXPECT_EQ(visible(rows, {"", quick_unreachable}), (V{2, 3}));  // a missing state counts as unreachable
  // A busy device counts as online too, so the second row is in this result and in the one for
  // sessions.
  EXPECT_EQ(visible(rows, {"", quick_online}), (V{0, 1, 4}));
  EXPECT_EQ(visible(rows, {"", quick_in_session}), (V{1}));
  // Critical and Warning both need attention; a row with no health at all does not.
  EXPECT_EQ(visible(rows, {"", quick_attention}), (V{1, 3}));
  EXPECT_EQ(visible(rows, {"", quick_all, std::string("Beta")}), (V{1, 4}));
  // The customer filter compares the exact name, case included, unlike the search.
  EXPECT_EQ(visible(rows, {"", quick_all, std::string("beta")}), V{});
  EXPECT_EQ(visible(rows, {"", quick_all, std::nullopt, true}), (V{0}));
}

TEST(DeviceFilters, CountersCountTheWholeList) {
  // Online and unreachable add up to the whole list, 3 + 2 = 5. The session and attention counters
  // overlap with them, so the chips do not sum to the total.
  const FleetCounts c = count_fleet(sample_rows());
  EXPECT_EQ(chip_count(c, quick_all), 5u);
  EXPECT_EQ(chip_count(c, quick_online), 3u);
  EXPECT_EQ(chip_count(c, quick_unreachable), 2u);
  EXPECT_EQ(chip_count(c, quick_in_session), 1u);
  EXPECT_EQ(chip_count(c, quick_attention), 2u);
}

TEST(DeviceFilters, CustomerMenuNamesInByteOrderOnce) {
  DeviceRows rows = {{{"customerName", "Beta"}}, {{"customerName", "alfa"}}, {{"customerName", "Alfa"}},
                     {{"customerName", "Beta"}}, {{"customerName", 3}},      {{"id", "x"}}};
  // In byte order capitals precede small letters, so "alfa" comes after "Beta". A name that is not
  // a string and a missing one add no entry.
  EXPECT_EQ(customer_names(rows), (std::vector<std::string>{"Alfa", "Beta", "alfa"}));
}

TEST(DeviceFilters, TheCacheFollowsRowsAndFilter) {
  DeviceRows rows = sample_rows();
  SearchIndex index;
  VisibleRows cache;
  const auto& texts = search_index(index, rows, 1);
  // "pc" finds "PC-12" and the host name "kranj-pc"; "pc-" finds just the first. The row number is
  // the same in both calls, so the changed filter alone has to refresh the cache.
  EXPECT_EQ(visible_devices(cache, rows, texts, {search_query("pc")}, 1).size(), 2u);
  EXPECT_EQ(visible_devices(cache, rows, texts, {search_query("pc-")}, 1).size(), 1u);
  // The rows are changed in place, which the cache learns from the new number, 2, given to both
  // calls below.
  rows[0]["displayName"] = "PC-13";
  const auto& again = search_index(index, rows, 2);
  EXPECT_EQ(visible_devices(cache, rows, again, {search_query("pc-")}, 2).size(), 2u);
}

// A new list lower-cases only the rows whose searched texts changed; a row that
// moved keeps its texts by "id", and a changed text is searched as it is now.
TEST(DeviceFilters, NewListLowerCasesOnlyChangedRows) {
  DeviceRows rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back({{"id", "d" + std::to_string(i)}, {"displayName", "ČRKA " + std::to_string(i)}, {"hostname", "H"}});
  SearchIndex index;
  search_index(index, rows, 1);
  // The counter covers the latest call, not the sum of all calls: it is 5 here and 2 after the
  // next list.
  EXPECT_EQ(index.lowered, 5u);
  // Lower-casing reaches beyond ASCII, Č to č.
  EXPECT_EQ(index.texts[2].fields[0], "črka 2");

  DeviceRows next = rows;                   // a new list: the same rows, one moved, one renamed, one new
  std::swap(next[0], next[4]);
  next[1]["displayName"] = "Žaga";
  next[2]["isFavorite"] = true;             // not searched: keeps its texts
  next.push_back({{"id", "d9"}, {"hostname", "NOVA"}});
  const auto& texts = search_index(index, next, 2);
  EXPECT_EQ(index.lowered, 2u) << "the renamed row and the new one";
  // The texts follow the order of the new list, so the same index serves for the row and its
  // texts.
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].fields[0], "črka 4");
  EXPECT_EQ(texts[4].fields[0], "črka 0");
  EXPECT_EQ(texts[1].fields[0], "žaga");
  EXPECT_EQ(texts[5].fields[1], "nova");
  EXPECT_EQ(texts[2].fields[3], "d2");

  // Row 3 now shares its id with row 0, which the swap put there. Texts found by id alone would
  // give it row 0's host name "h"; it must get an empty one, because 7 is not a string.
  next[3]["id"] = "d4";  // a duplicate id and a text that is not a string
  next[3]["hostname"] = 7;
  const auto& again = search_index(index, next, 3);
  EXPECT_EQ(again[3].fields[1], "");
  EXPECT_EQ(again[3].fields[3], "d4");
  EXPECT_EQ(again[0].fields[3], "d4");
}

TEST(DeviceFilters, TenOrSeventeenColumns) {
  const auto plain = device_columns(false);
  const auto tech = device_columns(true);
  // The longer table has seven more columns, beginning at index 9. The last one, 93 wide, moves
  // from index 9 to 16.
  ASSERT_EQ(plain.size(), 10u);
  ASSERT_EQ(tech.size(), 17u);
  EXPECT_EQ(plain[2].title, "Naprava");
  EXPECT_FLOAT_EQ(plain[3].flex, 2.2f);
  EXPECT_FLOAT_EQ(plain[9].fixed, 93);
  EXPECT_EQ(tech[9].title, "Operacijski sistem");
  EXPECT_EQ(tech[15].title, "ID");
  EXPECT_FLOAT_EQ(tech[15].fixed, 290);
  EXPECT_FLOAT_EQ(tech[16].fixed, 93);
}

TEST(DeviceFilters, TestConnectWaitsForAnOnlineRow) {
  DeviceRows rows = {{{"id", "a"}, {"hostname", "PC-A"}, {"state", "Offline"}},
                     {{"id", "b"}, {"hostname", "pc-b"}, {"state", "Online"}}};
  // The host name matches without regard to case, but the device is offline, so there is no row
  // yet to connect to.
  EXPECT_FALSE(test_connect_row(rows, "pc-a"));
  EXPECT_EQ(test_connect_row(rows, "PC-B"), 1u);
  // The star takes the first row if it is online: here that row is offline, and the online one
  // after it is not taken instead.
  EXPECT_FALSE(test_connect_row(rows, "*"));
  rows[0]["state"] = "Online";
  EXPECT_EQ(test_connect_row(rows, "pc-a"), 0u);
  EXPECT_EQ(test_connect_row(rows, "*"), 0u);
  EXPECT_FALSE(test_connect_row({}, "*"));
  // Busy is not enough here, although the list's online filter includes it.
  rows[1]["state"] = "Busy";
  EXPECT_FALSE(test_connect_row(rows, "pc-b"));
}

// ---- home page ----

TEST(HomeModel, SingleHitAndRecentOrder) {
  DeviceRows rows = sample_rows();
  // "pc-1" is also the beginning of "PC-12", so the query has two hits. Even a name that matches
  // in full does not make it a single one.
  rows.push_back({{"id", "6"}, {"displayName", "pc-1"}});
  std::vector<SearchTexts> texts;
  for (const auto& r : rows) texts.push_back(search_texts(r));
  auto matches = [&](const std::string& q) {
    std::vector<std::size_t> out;
    const std::string lq = search_query(q);
    // The filter carries its own position, so next_home_tile returns one match per call until it
    // runs out; a new query needs a new filter.
    HomeTileFilter f{rows, texts, lq};
    while (const auto i = next_home_tile(f)) out.push_back(*i);
    return out;
  };
  EXPECT_EQ(matches("pc-1").size(), 2u);
  EXPECT_FALSE(home_single_hit(matches("pc-1")));
  EXPECT_EQ(home_single_hit(matches("PC-12")), 4u);
  EXPECT_FALSE(home_single_hit(matches("nič")));

  std::vector<std::string> recent;
  remember_recent(recent, "1");
  remember_recent(recent, "5");
  // Remembering an id again moves it to the front instead of adding it twice: "5", "1" becomes
  // "1", "5".
  remember_recent(recent, "1");
  EXPECT_EQ(recent, (std::vector<std::string>{"1", "5"}));
  // An id whose device has left the list is skipped when the recent rows are chosen.
  recent.push_back("gone");
  const auto all = matches("");
  EXPECT_EQ(home_shown_rows(rows, all, true, home_recent, recent), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(home_shown_rows(rows, all, true, home_favourites, recent), (std::vector<std::size_t>{0}));
  EXPECT_EQ(home_shown_rows(rows, all, true, home_connected, recent), (std::vector<std::size_t>{0, 1, 4}));
  // A query shows every match whatever the tab.
  EXPECT_EQ(home_shown_rows(rows, matches("a"), false, home_favourites, recent).size(), matches("a").size());
  // Row 0 has the id "1", first in the recent list, and row 4 has "5", second.
  EXPECT_TRUE(compare_home_rows(recent, rows, 0, 4));
  EXPECT_FALSE(compare_home_rows(recent, rows, 4, 0));
  EXPECT_TRUE(compare_home_rows(recent, rows, 2, 0));  // not in the list sorts first
  // Two rows that are both outside the list rank equal, so neither precedes the other, as a sort
  // requires.
  EXPECT_FALSE(compare_home_rows(recent, rows, 2, 3));
}

// Enter before the first list waits for it; afterwards it acts at once or not at all.
TEST(HomeModel, SearchAskedBeforeTheFirstListWaitsForIt) {
  struct Frame {
    // The first three are what a frame sees; the other two are what it must answer and leave
    // behind.
    bool asked, loaded, has_rows;
    bool due, waiting_after;
  };
  const Frame frames[] = {
      {true, false, false, false, true},   // no list yet: it waits
      {false, false, false, false, true},  // still fetching
      {false, true, true, true, false},    // the list is here: the search runs once
      {false, true, true, false, false},   // and not again
      {true, true, true, true, false},     // a loaded list: at once
      {true, false, true, true, false},    // a reload under way keeps the old rows: at once
      {false, true, false, false, false},  // a failed first fetch does nothing more
  };
  // The flag is carried through the whole table, so the frames form one sequence and their order
  // matters.
  bool waiting = false;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    const Frame& f = frames[i];
    // The call also updates waiting, so it is made once per frame and the flag is checked after
    // it.
    EXPECT_EQ(home_search_due(f.asked, f.loaded, f.has_rows, waiting), f.due) << "frame " << i;
    EXPECT_EQ(waiting, f.waiting_after) << "frame " << i;
  }
  // A failed first fetch ends the wait: the search runs over no rows and finds nothing.
  waiting = false;
  EXPECT_FALSE(home_search_due(true, false, false, waiting));
  EXPECT_TRUE(home_search_due(false, true, false, waiting));
  EXPECT_FALSE(waiting);
}

TEST(HomeModel, DefaultTabColumnsAndScroll) {
  // The sample has a favourite, so that tab opens first; with none, the connected devices do.
  EXPECT_EQ(home_default_tab(sample_rows()), home_favourites);
  EXPECT_EQ(home_default_tab({}), home_connected);
  EXPECT_EQ(home_grid_columns(238), 1u);
  EXPECT_EQ(home_grid_columns(488), 2u);
  EXPECT_EQ(home_grid_columns(10), 1u);
  // Converting a float that does not fit the integer type is undefined in C++, so a huge width has
  // to be limited first. A NaN fails every ordered comparison and must still end at one column, as
  // negative infinity does.
  EXPECT_EQ(home_grid_columns(2.95504e+23f), max_home_columns);
  EXPECT_EQ(home_grid_columns(std::numeric_limits<float>::quiet_NaN()), 1u);
  EXPECT_EQ(home_grid_columns(-std::numeric_limits<float>::infinity()), 1u);
  // Five tiles in two columns need three rows, and the scroll stops at 420. A negative position
  // becomes 0, and a single tile leaves nothing to scroll.
  EXPECT_FLOAT_EQ(clamp_home_scroll(1000, 5, 2, 300), 420);
  EXPECT_FLOAT_EQ(clamp_home_scroll(-5, 5, 2, 300), 0);
  EXPECT_FLOAT_EQ(clamp_home_scroll(50, 1, 2, 300), 0);
}

TEST(HomeModel, TheTabBarHoldsEveryTabWithRoomAtBothEnds) {
  // These widths are sums of halves and quarters, which a float holds exactly, so the rectangles
  // below can be compared with ==.
  const std::array<float, 3> widths{139.5f, 101, 131.25f};
  const HomeTabBar t = home_tab_bar(24, 100, widths);
  EXPECT_EQ(t.bar.x, 24);
  EXPECT_EQ(t.bar.y, 100);
  EXPECT_EQ(t.bar.h, 41);
  // The first tab begins 5 inside the bar, 24 + 5 = 29. The tabs touch one another: the second
  // begins at 29 + 139.5 = 168.5. Their height leaves 6 above and below, 41 - 12 = 29.
  float x = 29;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.tabs[i], (gfx::Rect{x, 106, widths[i], 29})) << i;
    x += widths[i];
  }
  // The last tab, filled when chosen, ends 5 DIPs inside the bar as the first begins.
  EXPECT_FLOAT_EQ(t.bar.x + t.bar.w - (t.tabs[2].x + t.tabs[2].w), 5);
}

TEST(DeviceDecision, ApprovalAndRejectionQuestions) {
  // The second argument chooses rejection. The name is put between the quotation marks as given,
  // with its customer in brackets if it has one.
  const DecisionTexts approve = decision_texts("PC (stranka X)", false);
  EXPECT_EQ(approve.title, "Odobri računalnik");
  EXPECT_EQ(approve.text, "Odobrim »PC (stranka X)«? Po odobritvi ga boste lahko povezali na oddaljeno sejo.");
  EXPECT_FALSE(approve.danger);
  const DecisionTexts reject = decision_texts("PC", true);
  EXPECT_EQ(reject.text, "Zavrnem in odstranim »PC«?");
  EXPECT_EQ(reject.kind, "reject");
  // Rejecting also removes the computer, so this question is marked as dangerous and the approval
  // is not.
  EXPECT_TRUE(reject.danger);
}

}  // namespace
}  // namespace vv::fleet
