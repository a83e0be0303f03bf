// Family flows in the dialog slot: jobs by their kind, the quick network
// scan's computer choice and the add-computer form's customers.
#include <gtest/gtest.h>

#include "fleet/add_computer_flow.h"
#include "fleet/device_decision.h"
#include "network/page_workers.h"
#include "shell/quick_scan.h"
#include "support/dialog_slot_test.h"

namespace vv::shell {
namespace {

using testing_support::DialogFlow;
using testing_support::test_server;

TEST_F(DialogFlow, JobsByKind) {
  script("POST", "/api/devices/dev-9/enable", 200, nlohmann::json::object());
  int made = 0;
  const auto approve = [&](const kit::Dialog&) -> pages::JobBox {
    ++made;
    struct Approve final : pages::Job {
      explicit Approve(api::Client c) : client(std::move(c)) {}
      api::ApiResult run() override { return api::request(client, "POST", "/api/devices/dev-9/enable"); }
      api::Client client;
    };
    return std::make_unique<Approve>(client_);
  };
  // The approval's question and outcome, with the test's counted job.
  const auto approval = [&] {
    pages::dialog::JobConfirm c = fleet::decision_dialog(client_, fleet::NewDeviceDecision{"dev-9", "Pisarna", false});
    c.maker = approve;
    return c;
  };
  slot_.current = approval();
  answers_ = {kit::dialog_cancelled};
  step();
  EXPECT_TRUE(pages::is_idle(slot_.current));
  EXPECT_EQ(made, 0);

  slot_.current = approval();
  answers_ = {kit::dialog_confirmed};
  step();
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(std::holds_alternative<pages::dialog::JobRunning>(slot_.current));
  const pages::DialogEffects fx = run_until_idle();
  EXPECT_TRUE(fx.reload_device_list);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"0 Računalnik je odobren."}));
  EXPECT_EQ(requests("/api/devices/dev-9/enable").size(), 1u);
  EXPECT_EQ(client_.use_count(), 2);  // the test's and the context's; the job's went with it
}

TEST_F(DialogFlow, QuickScanPicksAComputerAndCreatesTheSite) {
  script("GET", "/api/devices", 200,
         {{"items",
           {{{"id", "off-1"}, {"displayName", "Ugasnjen"}, {"state", "Offline"}},
            {{"id", "on-1"}, {"displayName", "Pisarna"}, {"state", "Online"}},
            {{"id", "nostate"}, {"displayName", 7}}}}});
  std::optional<NetPageRequest> request = NetPageRequest{NetPageRequest::QuickScan, {}, {}, {}, {}};
  w_.frame([&](kit::Ui& ui) { take_network_request(ui, slot_, ctx_, request); });
  EXPECT_FALSE(request);  // taken
  ASSERT_TRUE(pages::holds_flow<LoadingDevices>(slot_.current));
  for (int i = 0; i < 600 && !std::holds_alternative<pages::dialog::JobConfirm>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  auto* picker = std::get_if<pages::dialog::JobConfirm>(&slot_.current);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->kind, "quick");
  EXPECT_EQ(picker->dialog.title, "Preglej omrežje računalnika");
  ASSERT_EQ(picker->dialog.fields.size(), 2u);
  EXPECT_EQ(picker->dialog.fields[0].options,
            (kit::ChoiceOptions{{"on-1", "Pisarna"}, {"nostate", ""}}));  // "Offline" left out
  EXPECT_EQ(picker->dialog.fields[0].value, "on-1");
  // The customer's statement is typed by the technician, never proposed: a blank one keeps the form open.
  EXPECT_EQ(picker->dialog.fields[1].value, "");
  {
    kit::Dialog blank = picker->dialog;
    blank.fields[1].value = "  ";
    EXPECT_EQ(kit::press_confirm(blank), kit::dialog_open);
    EXPECT_EQ(blank.status, "Vpišite pisno izjavo stranke.");
  }
  EXPECT_EQ(requests("/api/devices").at(0)["query"], "page=1&pageSize=1000");
  picker->dialog.fields[0].value = "nostate";
  picker->dialog.fields[1].value = "  izjava gospe Novak \n";
  answers_ = {kit::dialog_confirmed};
  const pages::DialogEffects fx = run_until_idle();
  EXPECT_TRUE(fx.reload_network_sites);
  const std::vector<nlohmann::json> sent = requests("/api/network-sites/quick");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(nlohmann::json::parse(sent[0]["body"].get<std::string>()),
            (nlohmann::json{{"deviceId", "nostate"}, {"written", "izjava gospe Novak"}}));
  // No toast of its own: the network page's message is shown once, at the end of the frame.
  EXPECT_TRUE(toasts().empty());
  // The network page gets the notice, and the fetch that follows chooses the new site by its id.
  EXPECT_EQ(fx.network_notice, quick_scan_done_text);
  ASSERT_EQ(fx.new_network_site, std::optional<std::string>("site-quick"));
  script("GET", "/api/network-sites", 200, nlohmann::json::array({{{"id", "site-a"}}, {{"id", "site-quick"}}}));
  script("GET", "/api/network-sites/site-quick", 200, {{"id", "site-quick"}, {"devices", nlohmann::json::array()}});
  network::NetworkPageState page;
  page.sites = nlohmann::json::array({{{"id", "site-a"}}});
  network::reload_sites_after_job(page, w_.hwnd(), client_, fx.network_notice, fx.new_network_site);
  EXPECT_EQ(page.status, quick_scan_done_text);
  for (int i = 0; i < 500 && page.sites_rx.channel && page.sites_rx.channel->size() == 0; ++i) Sleep(10);
  std::optional<NetPageRequest> none;
  network::run_device_tool(page, w_.hwnd(), client_, settings::Settings{}, none);
  EXPECT_EQ(page.selected_site, 1u);
  EXPECT_FALSE(page.site_to_select);
  EXPECT_EQ(requests("/api/network-sites/site-quick").size(), 1u);
  EXPECT_TRUE(requests("/api/network-sites/site-a").empty());

  // A fleet that cannot be read is an error toast; no form opens.
  script("GET", "/api/devices", 403, {{"title", "Naprav ni mogoče prebrati."}});
  request = NetPageRequest{NetPageRequest::QuickScan, {}, {}, {}, {}};
  w_.frame([&](kit::Ui& ui) { take_network_request(ui, slot_, ctx_, request); });
  run_until_idle();
  EXPECT_EQ(toasts().back(), "2 Naprav ni mogoče prebrati.");
}

TEST_F(DialogFlow, AddComputerSaysWhyWhenTheCustomersCannotBeRead) {
  script("GET", "/api/customers", 500, {{"title", "Strežnik ne odgovarja."}});
  w_.frame([&](kit::Ui& ui) { fleet::start_add_computer(ui, slot_, ctx_); });
  ASSERT_TRUE(pages::holds_flow<fleet::AddComputerLoading>(slot_.current));
  run_until_idle();
  EXPECT_TRUE(shown_.empty());  // no form with only "(brez)"
  EXPECT_EQ(toasts().back(), "2 Strežnik ne odgovarja.");
  // A reply that is no list still opens the form.
  script("GET", "/api/customers", 200, {{"items", 3}});
  w_.frame([&](kit::Ui& ui) { fleet::start_add_computer(ui, slot_, ctx_); });
  for (int i = 0; i < 600 && pages::holds_flow<fleet::AddComputerLoading>(slot_.current); ++i) {
    step();
    Sleep(20);
  }
  EXPECT_TRUE(std::holds_alternative<pages::dialog::JobConfirm>(slot_.current));
}

TEST(QuickScanPicker, AllOfflineGivesAnEmptyChoiceAndAnEmptyDevice) {
  const std::vector<nlohmann::json> computers{{{"id", "a"}, {"state", "Offline"}}, nlohmann::json("x")};
  const kit::Dialog d = quick_scan_dialog(computers);
  // A record that is no object has no "Offline" state: it stays, with empty texts.
  EXPECT_EQ(d.fields[0].options, (kit::ChoiceOptions{{"", ""}}));
  std::vector<kit::DialogField> fields = quick_scan_dialog({}).fields;
  fields[1].value = "izjava";
  EXPECT_EQ(quick_network_site_body(quick_network_site_request(fields)),
            (nlohmann::json{{"deviceId", ""}, {"written", "izjava"}}));
  ASSERT_EQ(d.steps.size(), 1u);
  EXPECT_EQ(d.steps[0].title, "Kateri računalnik naj pregleda omrežje?");
  EXPECT_EQ(d.steps[0].final_label, std::optional<std::string>("Preglej"));
  EXPECT_EQ(d.steps[0].field_count, 2u);
}

}  // namespace
}  // namespace vv::shell
