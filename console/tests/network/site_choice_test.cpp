// Which site's devices the page shows after a quick scan asked for its new
// site: a fetch that failed, or a click on another row, leaves the choice to
// the technician. Against the private test server, whose site details name
// each site's own device.
#include <windows.h>

#include <gtest/gtest.h>

#include "network/page_workers.h"
#include "support/signed_in_client.h"

namespace vv::network {
namespace {

using nlohmann::json;
using testing_support::test_server;

void script(const std::string& path, const json& reply) {
  json wanted = {{"method", "GET"}, {"path", path}};
  wanted.update(reply);
  test_server().control("POST", "/__test/script", wanted);
}

// Takes the fetch's answer as the page's next frame would.
void apply_fetch(NetworkPageState& s, const api::Client& client) {
  for (int i = 0; i < 1000 && s.sites_rx.channel && s.sites_rx.channel->size() == 0; ++i) Sleep(10);
  ASSERT_TRUE(s.sites_rx.channel && s.sites_rx.channel->size() > 0) << "no answer of the sites fetch";
  settings::Settings settings;
  std::optional<NetPageRequest> request;
  run_device_tool(s, nullptr, client, settings, request);
}

std::string first_device_id(const NetworkPageState& s) {
  return s.devices.is_array() && !s.devices.empty() ? s.devices[0].value("id", "") : "";
}

TEST(SiteChoice, TheTechniciansSiteWinsOverAQuickScansNewSite) {
  const api::Client client = testing_support::signed_in_client();
  ASSERT_TRUE(client);
  enum class Then { ClickSecondRow, ActionOnSecondRow };
  const struct {
    const char* what;
    bool reload_fails;  // else the reload is still out when the technician acts
    Then then;
  } cases[] = {
      {"a click after the reload failed", true, Then::ClickSecondRow},
      {"a click while the reload is out", false, Then::ClickSecondRow},
      {"an action's reload after the reload failed", true, Then::ActionOnSecondRow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_server().control("POST", "/__test/reset");
    for (const char* id : {"site-1", "site-2"})
      script(std::string("/api/network-sites/") + id,
             {{"status", 200}, {"body", json{{"id", id}, {"devices", {{{"id", std::string("dev-of-") + id}}}}}.dump()},
              {"times", 5}});
    if (c.reload_fails)
      script("/api/network-sites", {{"status", 500}, {"body", json{{"title", "Napaka strežnika."}}.dump()}});
    else
      script("/api/network-sites", {{"delay", 1.5}, {"through", true}});

    NetworkPageState s;
    s.sites = json::array({{{"id", "site-1"}}, {{"id", "site-2"}}});
    s.selected_site = c.then == Then::ActionOnSecondRow ? 1 : 0;
    reload_sites_after_job(s, nullptr, client, "", std::string("site-quick"));
    if (c.reload_fails) {
      apply_fetch(s, client);
      ASSERT_FALSE(s.status.empty());
      EXPECT_EQ(s.status.front(), '!');
      s.status.clear();
    }
    if (c.then == Then::ClickSecondRow) {
      pick_site(s, 1, nullptr, client);
    } else {
      // A successful site action reloads the sites.
      ASSERT_TRUE(start_request(s.action_rx, nullptr, [] { return api::ApiResult(json{{"ok", true}}); }));
      for (int i = 0; i < 500 && s.action_rx.channel->size() == 0; ++i) Sleep(10);
      settings::Settings settings;
      std::optional<NetPageRequest> request;
      run_device_tool(s, nullptr, client, settings, request);
    }
    apply_fetch(s, client);
    EXPECT_EQ(s.selected_site, 1u);
    EXPECT_EQ(first_device_id(s), "dev-of-site-2");
  }
}

// While another site's details are on their way, nothing of the site before
// stays on the page: no device of it can be opened under the new site's id.
TEST(SiteChoice, AnotherSiteShowsNoneOfTheFormerSitesDevicesWhileItLoads) {
  const api::Client client = testing_support::signed_in_client();
  ASSERT_TRUE(client);
  test_server().control("POST", "/__test/reset");
  script("/api/network-sites/site-2",
         {{"status", 200}, {"body", json{{"id", "site-2"}, {"devices", {{{"id", "dev-of-site-2"}}}}}.dump()}});
  script("/api/network-sites", {{"delay", 1.0}, {"through", true}, {"times", 2}});
  NetworkPageState s;
  s.sites = json::array({{{"id", "site-1"}}, {{"id", "site-2"}}});
  set_devices(s, json::array({{{"id", "dev-of-site-1"}, {"ip", "192.168.1.1"}}}));
  select_site_device(s, 0);

  pick_site(s, 0, nullptr, client);  // the same site again keeps its devices while it reloads
  EXPECT_EQ(first_device_id(s), "dev-of-site-1");
  EXPECT_TRUE(s.selected_device);

  pick_site(s, 1, nullptr, client);
  EXPECT_EQ(first_device_id(s), "");
  EXPECT_FALSE(s.selected_device);
  EXPECT_TRUE(s.sketch.nodes.empty());
  apply_fetch(s, client);
  EXPECT_EQ(s.selected_site, 1u);
  EXPECT_EQ(first_device_id(s), "dev-of-site-2");
}

// A request refused for want of the customer's consent asks for the consent of
// the site it was for, though the technician has selected another site since.
TEST(SiteChoice, TheConsentFormNamesTheSiteThatRefused) {
  const api::Client client = testing_support::signed_in_client();
  ASSERT_TRUE(client);
  enum class Request { Action, WebPage, Tunnel };
  for (const Request kind : {Request::Action, Request::WebPage, Request::Tunnel}) {
    SCOPED_TRACE(static_cast<int>(kind));
    test_server().control("POST", "/__test/reset");
    // The site's record has no consent on it.
    script("/api/network-sites/site-1", {{"status", 200}, {"body", json{{"id", "site-1"}}.dump()}, {"times", 3}});
    NetworkPageState s;
    s.sites = json::array({{{"id", "site-1"}, {"name", "Pisarna"}}, {{"id", "site-2"}, {"name", "Skladišče"}}});
    const json device = {{"id", "dev-1"}, {"ip", "192.168.1.1"}};
    switch (kind) {
      case Request::Action: start_site_request(s, nullptr, client, "site-1", "scan", std::nullopt); break;
      case Request::WebPage: start_web_open(s, nullptr, client, device, 80); break;
      case Request::Tunnel: start_tunnel_open(s, nullptr, client, device, 22); break;
    }
    s.selected_site = 1;  // the technician looks at another site meanwhile
    const auto arrived = [&] {
      switch (kind) {
        case Request::Action: return s.action_rx.channel && s.action_rx.channel->size() > 0;
        case Request::WebPage: return s.web_rx.channel && s.web_rx.channel->size() > 0;
        case Request::Tunnel: return s.tunnel.tunnel_rx.channel && s.tunnel.tunnel_rx.channel->size() > 0;
      }
      return false;
    };
    for (int i = 0; i < 1000 && !arrived(); ++i) Sleep(10);
    ASSERT_TRUE(arrived());
    settings::Settings settings;
    std::optional<NetPageRequest> request;
    run_device_tool(s, nullptr, client, settings, request);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, NetPageRequest::RecordConsent);
    EXPECT_EQ(request->site_id, "site-1");
    EXPECT_EQ(request->site_name, "Pisarna");
  }
}

}  // namespace
}  // namespace vv::network
