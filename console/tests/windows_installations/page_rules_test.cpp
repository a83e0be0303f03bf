/*
 * Checks the decisions behind the installation page: what an action's reply does to the page,
 * which request stays selected after a refresh, when the list is read again and which notice is
 * shown. Each rule gets its state as arguments, including the current time, so the cases need
 * neither waiting nor a window. Where several conditions hold at once, the cases fix which of them
 * wins.
 */
#include "windows_installations/page_rules.h"

#include <gtest/gtest.h>

namespace vv::windows_installations {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(PageRules, ActionReplies) {
  // With both codes in the reply the pairing code wins, and with it the caption and the notice;
  // the claim code counts only when it stands alone, as in the next reply.
  ReplyOutcome both = action_reply_outcome(json{{"pairingCode", "P-1"}, {"claimCode", "C-1"}});
  EXPECT_EQ(both.code, std::optional<std::string>("P-1"));
  EXPECT_EQ(both.caption, "Koda za povezavo velja 30 minut.");
  EXPECT_TRUE(both.close_form);
  EXPECT_EQ(both.notice, "Zahteva je pripravljena.");
  ReplyOutcome claim = action_reply_outcome(json{{"claimCode", "C-1"}});
  EXPECT_EQ(claim.caption, "Koda za prevzem načrta velja 10 minut.");
  EXPECT_TRUE(claim.clear_plan_choice);
  EXPECT_EQ(claim.notice, "Načrt je podpisan.");
  ReplyOutcome approved = action_reply_outcome(json{{"approvedId", "r2"}});
  EXPECT_EQ(approved.open_live, std::optional<std::string>("r2"));
  EXPECT_EQ(approved.notice, "Naprava PXE je odobrena.");
  EXPECT_EQ(action_reply_outcome(json{{"targetDisk", json::object()}}).notice, "Disk je izbran za načrt.");
  // A targetDisk counts only when it is an object. Any reply that matches no rule, even an array,
  // still gives the general notice.
  EXPECT_EQ(action_reply_outcome(json{{"targetDisk", "x"}}).notice, "Zahteva je obravnavana.");
  EXPECT_EQ(action_reply_outcome(json::array()).notice, "Zahteva je obravnavana.");
  // A code must be text; the number 5 is not converted to "5".
  EXPECT_FALSE(action_reply_outcome(json{{"pairingCode", 5}}).code);
}

TEST(PageRules, SelectionFollowsTheIdOrFallsToTheFirstPendingPxe) {
  const std::vector<json> old = {{{"id", "a"}}, {{"id", "b"}}, {{"status", "pending"}}};
  // Only "y" is both PXE and pending, so index 1 is the fallback: "x" is already reviewed, and the
  // last entry is pending but not marked as PXE.
  const json fresh = json::array({{{"id", "x"}, {"pxe", true}, {"status", "reviewed"}},
                                  {{"id", "y"}, {"pxe", true}, {"status", "pending"}},
                                  {{"id", "b"}},
                                  {{"status", "pending"}}});
  // The selection follows the id and not the position: "b" moved from index 1 to index 2.
  EXPECT_EQ(carried_selection(old, 1, fresh), std::optional<std::size_t>(2));
  EXPECT_EQ(carried_selection(old, 0, fresh), std::optional<std::size_t>(1));  // gone
  EXPECT_EQ(carried_selection(old, 2, fresh), std::optional<std::size_t>(3));  // a missing id equals a missing id
  EXPECT_EQ(carried_selection(old, 7, fresh), std::optional<std::size_t>(1));  // outside the old list
  // With no selection to carry over and no pending PXE request, nothing is selected; pending alone
  // is not enough.
  EXPECT_EQ(carried_selection(old, std::nullopt, json::array({{{"pxe", false}, {"status", "pending"}}})), std::nullopt);
}

TEST(PageRules, ListRefresh) {
  // All times are offsets from this fixed point, so the 15 s limit can be tested to the
  // millisecond: 14999 ms is too early and 15 s is due. A running worker blocks a read even when a
  // reload was asked for.
  const Clock::time_point t0{};
  struct Case {
    RefreshInput in;
    bool due;
  } cases[] = {
      {{false, false, std::nullopt, true, false, t0}, true},        // the first frame
      {{true, true, std::nullopt, false, false, t0}, false},        // a worker runs
      {{false, true, t0, true, false, t0 + 1s}, true},              // reload
      {{false, false, t0, true, false, t0 + 60s}, false},           // hub up, last read good
      {{false, false, t0, false, false, t0 + 14999ms}, false},      // hub down, not yet
      {{false, false, t0, false, false, t0 + 15s}, true},           // hub down
      {{false, false, t0, true, true, t0 + 15s}, true},             // hub up, last read failed
  };
  for (const Case& c : cases) EXPECT_EQ(list_read_due(c.in), c.due);
}

TEST(PageRules, ReferenceAndSites) {
  EXPECT_EQ(usable_reference("  SN-1 \t"), std::optional<std::string>("SN-1"));
  EXPECT_FALSE(usable_reference("   "));
  EXPECT_TRUE(usable_reference(std::string(120, 'x')));
  EXPECT_FALSE(usable_reference(std::string(121, 'x')));
  std::string wide;
  // "č" takes two bytes in UTF-8, so this text has 240 bytes but only the 120 characters that are
  // allowed.
  for (int i = 0; i < 120; ++i) wide += "č";
  EXPECT_TRUE(usable_reference(wide));  // characters, not bytes

  const std::vector<json> sites = {{{"company", "Šola Bled"}, {"name", "Zbornica"}},
                                   {{"customer", "Ana Kos"}, {"name", "Dom"}},
                                   {{"company", ""}, {"name", "Skladišče"}}};
  // The result holds indices into the given list, not copies of the sites; an empty filter keeps
  // them all in order.
  EXPECT_EQ(shown_sites(sites, ""), (std::vector<std::size_t>{0, 1, 2}));
  // Case is ignored for letters outside ASCII too: "š" finds "Š".
  EXPECT_EQ(shown_sites(sites, "šOLA"), (std::vector<std::size_t>{0}));
  // The filter searches the whole label, separator included: "Ana Kos · Dom" contains "kos · d"
  // once case is ignored.
  EXPECT_EQ(shown_sites(sites, "kos · d"), (std::vector<std::size_t>{1}));
  EXPECT_EQ(site_label(sites[2]), "Skladišče");
}

TEST(PageRules, NoticeLine) {
  // Each line below switches off the condition that won before it, which shows the order: a
  // message, the open form, loading, an empty list, and last the hint to select a request. The
  // last flag only picks between the two texts for an empty list.
  EXPECT_EQ(notice_line({"Napaka.", true, true, true, true}), "Napaka.");
  EXPECT_EQ(notice_line({"", true, true, true, true}), "Izberite lokacijo in vnesite številko naloga ali soglasja.");
  EXPECT_EQ(notice_line({"", false, true, true, true}), "Nalagam zahteve …");
  EXPECT_EQ(notice_line({"", false, false, true, true}), "Čakam na računalnike PXE. Zahtevo lahko dodate tudi ročno.");
  EXPECT_EQ(notice_line({"", false, false, true, false}), "Ni zahtev za namestitev.");
  EXPECT_EQ(notice_line({"", false, false, false, false}), "Izberite zahtevo za ogled popisa računalnika.");
}

}  // namespace
}  // namespace vv::windows_installations
