// Site requests against the test server: which requests go out, in which
// order, with which bodies.
#include "lan/site_requests.h"

#include <gtest/gtest.h>

#include "base/threads.h"
#include "lan/device_tunnel.h"
#include "support/checked.h"
#include "lan_server.h"

namespace vv::lan {
namespace {

using nlohmann::json;
using testing_support::test_server;


// Has the test server answer the given number of matching requests with this body; a test that
// reads the site twice needs times = 2.
void script(const std::string& method, const std::string& path, const json& body, int times = 1) {
  test_server().control("POST", "/__test/script", {{"method", method}, {"path", path}, {"body", body}, {"times", times}});
}

// "METHOD path body" of every request but the test's own.
std::vector<std::string> sent() {
  // Bodies are parsed and dumped again, so keys appear in alphabetical order without spaces, and
  // the expected strings must be written that way. A request without a body adds nothing after its
  // path.
  std::vector<std::string> out;
  const json requests = test_server().control("GET", "/__test/requests");
  for (const auto& r : requests) {
    const std::string path = r["path"].get<std::string>();
    if (path.rfind("/__test/", 0) == 0) continue;
    std::string line = r["method"].get<std::string>() + " " + path;
    if (!r["body"].get<std::string>().empty()) line += " " + json::parse(r["body"].get<std::string>()).dump();
    out.push_back(line);
  }
  return out;
}

// The check reads the site first and finds it disabled; the second GET belongs to the enable it
// then runs, which reads the site for itself. Only after that does the check go out.
TEST(SiteRequests, CheckOnADisabledSiteEnablesItFirst) {
  reset_lan_server();
  script("GET", "/api/network-sites/s1", {{"id", "s1"}, {"consentMethod", "written"}, {"enabled", false}}, 2);
  EXPECT_TRUE(site_action(signed_in_client(), "s1", "check", std::nullopt).ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /api/network-sites/s1", "GET /api/network-sites/s1",
                                              R"(POST /api/network-sites/s1/enable {"enabled":true})",
                                              "POST /api/network-sites/s1/check"}));
}

// Enabling needs the consent read first, hence one GET. Disabling posts to the same path with
// false and reads nothing, so a site can be switched off whatever its consent.
TEST(SiteRequests, EnableAsksOnceAndDisableIsThePlainRequest) {
  reset_lan_server();
  script("GET", "/api/network-sites/s1", {{"consentMethod", "installer"}, {"enabled", false}});
  EXPECT_TRUE(site_action(signed_in_client(), "s1", "enable", json{{"enabled", true}}).ok());
  EXPECT_TRUE(site_disable(signed_in_client(), "s1").ok());
  EXPECT_EQ(sent(), (std::vector<std::string>{"GET /api/network-sites/s1",
                                              R"(POST /api/network-sites/s1/enable {"enabled":true})",
                                              R"(POST /api/network-sites/s1/enable {"enabled":false})"}));
}

TEST(SiteRequests, NoConsentStopsEveryActionUntilTheStatementIsRecorded) {
  reset_lan_server();
  // Enabled is true here, so the empty consentMethod alone must be what stops the scan and the
  // tunnel.
  script("GET", "/api/network-sites/s1", {{"consentMethod", ""}, {"enabled", true}}, 3);
  const auto c = signed_in_client();
  const api::ApiResult scan = site_action(c, "s1", "scan", std::nullopt);
  ASSERT_FALSE(scan.ok());
  EXPECT_EQ(scan.error().message, consent_missing_text);
  EXPECT_EQ(scan.error().code, std::optional<std::string>(consent_missing_code));
  auto registry = std::make_shared<TunnelRegistry>(c);
  const TunnelOutcome tunnel = device_tunnel_outcome(c, registry, "s1", "dev-7", 8291);
  ASSERT_FALSE(tunnel.ok());
  EXPECT_EQ(tunnel.error().message, consent_missing_text);
  // The refusal comes before a listener is made, so the registry stays empty.
  EXPECT_TRUE(registry->listeners.empty());
  // A statement of blanks fails before anything is sent: the list below holds one consent request,
  // the one from the next call. That one is trimmed at its ends, while its inner spaces stay.
  EXPECT_FALSE(record_site_consent(c, "s1", "  \t ").ok());
  EXPECT_TRUE(record_site_consent(c, "s1", "  izjava ge. Novak, 15. 12. 2026 ").ok());
  // Each refused action leaves only its GET; neither a scan nor an open request follows.
  EXPECT_EQ(sent(), (std::vector<std::string>{
                        "GET /api/network-sites/s1", "GET /api/network-sites/s1",
                        R"(POST /api/network-sites/s1/consent {"by":"izjava ge. Novak, 15. 12. 2026","method":"written"})"}));
}

TEST(SiteRequests, ATunnelRequestThatCannotStartSaysWhyInThePanelsNote) {
  reset_lan_server();
  DeviceTunnelState state;
  // The switch is turned off again right after the call, before the expectations, so that later
  // thread starts are not failed too.
  threads::fail_starts_for_tests(true);
  start_device_tunnel(state, false, nullptr, signed_in_client(), json{{"id", "s1"}}, json{{"id", "dev-7"}}, 22);
  threads::fail_starts_for_tests(false);
  // A failed start must leave the receiver idle and put the reason in the note, since no reply
  // will ever arrive to do either.
  EXPECT_FALSE(state.tunnel_rx.busy());
  EXPECT_EQ(state.tunnel_note, request_start_failed_text);
  EXPECT_TRUE(sent().empty());
}

TEST(SiteRequests, OpenWebSetsHttpsByPort) {
  const struct {
    std::int64_t port;
    bool https;
  } cases[] = {{8443, true}, {443, true}, {5001, true}, {8080, false}, {0, false}};
  for (const auto& t : cases) {
    // Resetting in each round keeps the request list to one port's three lines.
    reset_lan_server();
    script("GET", "/api/network-sites/s 1", {{"consentMethod", "written"}, {"enabled", true}}, 2);
    const api::ApiResult r = open_web_request(signed_in_client(), "s 1", "d 1", t.port);
    EXPECT_TRUE(r.ok()) << t.port;
    const auto lines = sent();
    // Two site reads come before the POST; stopping here on another count keeps lines[2] within
    // the list.
    ASSERT_EQ(lines.size(), 3u);
    const json body = {{"https", t.https}, {"port", t.port}};
    EXPECT_EQ(lines[2], "POST /api/network-sites/s 1/devices/d 1/open-web " + body.dump());
  }
}

// A known id gets its own detail; an id no longer in the list, or none at all, falls back to the
// first site. The list is therefore scripted three times and site "a" twice.
TEST(SiteRequests, FetchChoosesTheKnownSiteOrTheFirst) {
  reset_lan_server();
  const json sites = json::array({{{"id", "a"}}, {{"id", "b"}}});
  script("GET", "/api/network-sites", sites, 3);
  script("GET", "/api/network-sites/b", {{"id", "b"}, {"devices", json::array()}});
  script("GET", "/api/network-sites/a", {{"id", "a"}}, 2);
  const auto c = signed_in_client();
  const SitesFetch b = testing_support::checked(fetch_sites(c, std::string("b")));
  EXPECT_EQ(b.detail, (json{{"id", "b"}, {"devices", json::array()}}));
  EXPECT_EQ(b.sites, sites);
  EXPECT_EQ(testing_support::checked(fetch_sites(c, std::string("gone"))).detail, json({{"id", "a"}}));
  EXPECT_EQ(testing_support::checked(fetch_sites(c, std::nullopt)).detail, json({{"id", "a"}}));
  reset_lan_server();
  script("GET", "/api/network-sites", json::array());
  const SitesFetch none = testing_support::checked(fetch_sites(c, std::nullopt));
  // With an empty list there is no site to ask about, so the list request stays the only one.
  EXPECT_FALSE(none.detail);
  EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
}  // namespace vv::lan
