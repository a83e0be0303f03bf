// Bulk actions on selected devices: the texts and bodies in tables, then the
// whole chain through the dialog slot against the test server.
#include <gtest/gtest.h>

#include "kit/widget_window.h"
#include "fleet/bulk_flow.h"
#include "support/update_offers.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;
using testing_support::test_server;

// Follows a bulk action from the selected rows to the report of its outcome. The first two tests
// call the steps directly: body, confirmation text, result text, selection and choice of actions.
// The window tests set the list's request flag, let start_bulk_flow fill the dialog slot, and one
// of them then draws frames with dialog_step until the slot is idle again. The slot and the list
// outlive the single frame, so the flow continues from one frame to the next.
TEST(BulkActions, BodiesConfirmationsAndResults) {
  const std::vector<std::string> ids{"d1", "d2", "d3"};
  // The tag text is split at runs of spaces, and the spaces at both ends leave no empty tag in the
  // array.
  EXPECT_EQ(build_bulk_body("addTags", ids, "  vpn   pisarna "),
            (json{{"action", "addTags"}, {"deviceIds", ids}, {"tags", {"vpn", "pisarna"}}}));
  // The meaning of the third argument depends on the action: tag text for "addTags", a customer's
  // id here, and for "delete" it adds no key to the body.
  EXPECT_EQ(build_bulk_body("assignCustomer", ids, "c1"),
            (json{{"action", "assignCustomer"}, {"customerId", "c1"}, {"deviceIds", ids}}));
  EXPECT_EQ(build_bulk_body("delete", ids, ""), (json{{"action", "delete"}, {"deviceIds", ids}}));

  BulkFlow one = confirm_bulk_action("Omogoči", "enable", "", {"d1"}, {"Pisarna"}, json::object());
  EXPECT_EQ(one.dialog.text, "Omogoči. To bo narejeno na 1 napravi: Pisarna");
  EXPECT_EQ(one.dialog.confirm_label, "Potrdi");
  std::vector<std::string> seven;
  // Seven names are one step past what the text lists: five are written out and the other 7 - 5 =
  // 2 become "(+2)".
  for (int i = 1; i <= 7; ++i) seven.push_back("N" + std::to_string(i));
  BulkFlow del = confirm_bulk_action("Izbriši", "delete", "", seven, seven, json::object());
  EXPECT_EQ(del.dialog.title, "Izbriši naprave");
  EXPECT_TRUE(del.dialog.danger);
  EXPECT_EQ(del.dialog.text, "Izbrišem 7 naprav(o)? Poverilnice se prekličejo, zgodovina ostane.\n\nIzbriši. To bo "
                             "narejeno na 7 napravah: N1, N2, N3, N4, N5 (+2)");
  // The confirmation repeats the value as it was typed, after a colon; with an empty value, as for
  // "enable" above, the colon is left out too.
  EXPECT_EQ(confirm_bulk_action("Dodaj oznake", "addTags", "a, b", ids, {"A", "B", "C"}, {}).dialog.text,
            "Dodaj oznake: a, b. To bo narejeno na 3 napravah: A, B, C");

  // The flag is false once "failed" is an integer above zero. The 1.0 is a floating-point number
  // and so counts as no failure, the 5 among the errors is skipped because it is not a string, and
  // a reply that is no object reads as zero successes.
  const std::pair<json, std::pair<bool, std::string>> results[] = {
      {{{"succeeded", 3}, {"failed", 0}}, {true, "Uspešno: 3."}},
      {{{"succeeded", 1}, {"failed", 2}, {"errors", {"x", 5, "y"}}}, {false, "Uspešno: 1, neuspešno: 2 – x y."}},
      {{{"failed", 1}}, {false, "Uspešno: 0, neuspešno: 1 – ."}},
      {{{"succeeded", 2}, {"failed", 1.0}}, {true, "Uspešno: 2."}},
      {"nonsense", {true, "Uspešno: 0."}},
  };
  for (const auto& [reply, want] : results) EXPECT_EQ(bulk_result_text(reply), want) << reply.dump();
}

TEST(BulkActions, ChoicesFollowPermissionsAndSelectionFollowsTheList) {
  const std::vector<json> rows{{{"id", "d1"}, {"displayName", "A"}}, {{"id", "d2"}}, {{"id", "d3"}, {"displayName", "C"}}};
  const auto [ids, names] = selected_devices(rows, {"d3", "d2", "gone"});
  // The id "gone" has no row and is dropped; "d2" has no display name, so its id serves as its
  // name. Both vectors keep the same order, so an index means the same device in each.
  EXPECT_EQ(ids, (std::vector<std::string>{"d2", "d3"}));
  EXPECT_EQ(names, (std::vector<std::string>{"d2", "C"}));
  const auto flow = choose_bulk_flow(ids, names, json{{"permissions", {"devices.edit"}}});
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->dialog.title, "2 naprav(e)");
  EXPECT_EQ(flow->dialog.fields[0].options.size(), 5u);  // no "Izbriši" without devices.delete
  EXPECT_EQ(flow->dialog.fields[0].value, "Dodaj oznake");
  // Permission to view offers no bulk action, so there is no flow instead of a dialog with an
  // empty choice.
  EXPECT_FALSE(choose_bulk_flow(ids, names, json{{"permissions", {"devices.view"}}}));
}

class BulkFlowTest : public testing_support::UpdateServerTest {
 protected:
  kit::testing::WidgetWindow w_;
};

TEST_F(BulkFlowTest, TagsOnThreeDevicesAndAPartialFailure) {
  ASSERT_TRUE(w_.ok());
  // The reply must be scripted before the frames run, since the flow sends its request from within
  // them.
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"},
                         {"path", "/api/devices/bulk"},
                         {"body", {{"succeeded", 1}, {"failed", 2}, {"errors", {"d2: ni na zvezi", "d3: ni na zvezi"}}}}});
  DeviceListState list;
  list.rows = {{{"id", "d1"}, {"displayName", "A"}}, {{"id", "d2"}, {"displayName", "B"}}, {{"id", "d3"}, {"displayName", "C"}}};
  list.selected_ids = {"d1", "d2", "d3"};
  list.bulk_requested = true;
  pages::DialogQueue slot;
  std::vector<std::string> shown;
  // This callback plays the user: it notes the title and confirms. The text is typed only into a
  // field with the key "t", so the choice dialog keeps its default, "Dodaj oznake"; then come the
  // tag entry and the confirmation, three titles in total.
  const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            shown.push_back(d.title);
                            if (!d.fields.empty() && d.fields[0].key == "t") d.fields[0].value = "  vpn   pisarna ";
                            return kit::dialog_confirmed;
                          }};
  const json user{{"permissions", {"devices.edit", "devices.delete"}}};
  w_.frame([&](kit::Ui& ui) { start_bulk_flow(ui, list, slot, user); });
  EXPECT_FALSE(list.bulk_requested);
  pages::DialogEffects fx;
  // The reply arrives between frames, so the slot is polled. The limit of 300 rounds ends the loop
  // after some three seconds of sleeping if the flow gets stuck, and the checks below then fail.
  for (int i = 0; i < 300 && !pages::is_idle(slot.current); ++i) {
    w_.frame([&](kit::Ui& ui) { fx = pages::dialog_step(ui, slot, ctx); });
    Sleep(10);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"3 naprav(e)", "Dodaj oznake", "Dodaj oznake"}));
  std::vector<json> sent;
  for (const auto& r : test_server().control("GET", "/__test/requests"))
    if (r["path"] == "/api/devices/bulk") sent.push_back(json::parse(r["body"].get<std::string>()));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"action", "addTags"}, {"deviceIds", {"d1", "d2", "d3"}}, {"tags", {"vpn", "pisarna"}}}));
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_EQ(w_.ui().toasts.back().kind, kit::ToastKind::Error);
  EXPECT_EQ(w_.ui().toasts.back().text, "Uspešno: 1, neuspešno: 2 – d2: ni na zvezi d3: ni na zvezi.");
  // Each step overwrites fx, so this is the effect of the last one. One device was changed despite
  // the two failures, so the selection is cleared and the list reloaded here as well.
  EXPECT_TRUE(fx.clear_device_selection);
  EXPECT_TRUE(fx.reload_device_list);
}

TEST_F(BulkFlowTest, NoDeviceLeftSendsNothing) {
  ASSERT_TRUE(w_.ok());
  DeviceListState list;
  // The list has no rows, so the selected id matches no device: the slot stays idle and a toast is
  // the only answer.
  list.selected_ids = {"gone"};
  list.bulk_requested = true;
  pages::DialogQueue slot;
  w_.frame([&](kit::Ui& ui) { start_bulk_flow(ui, list, slot, json{{"permissions", {"devices.edit"}}}); });
  EXPECT_TRUE(pages::is_idle(slot.current));
  ASSERT_FALSE(w_.ui().toasts.empty());
  EXPECT_EQ(w_.ui().toasts.back().text, bulk_gone_text);
}

}  // namespace
}  // namespace vv::fleet
