/*
 * Runs the network tools end to end and logs a verdict for the steps it reaches.
 * netflow_self_test_thread picks a computer, creates a quick site from it, records consent, scans,
 * reads the map, then opens a tunnel to a chosen device and asks for its web page. Each step feeds
 * the next: the computer's id makes the site, the site id goes into the later paths, and the map
 * supplies the tunnel target. Without a computer, a site or a scan reply the run ends early; other
 * failures are logged and the run goes on.
 */
#include "lan/netflow.h"

#include <algorithm>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "api/request_path.h"
#include "lan/site_records.h"
#include "lan/tunnel.h"
#include "log/log.h"

namespace vv::lan {
namespace {

// Computers that must never be disturbed by a test run, whatever the hooks say.
constexpr const char* excluded_names[] = {"blagajna", "strežnik"};
constexpr std::int64_t netflow_ports[] = {22, 80, 443, 8080, 8291};
constexpr std::size_t probe_limit = 1 << 20;

// A null pointer prints as "null", and bytes that are not UTF-8 are replaced, since dump would
// otherwise throw on them.
std::string json_text(const nlohmann::json* v) {
  return v ? v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "null";
}

}  // namespace

// A passed step with the text "site created" is logged as "PASS netflow site created".
void netflow_log(bool pass, const std::string& text) { log::event(std::string(pass ? "PASS" : "FAIL") + " netflow " + text); }

std::string reply_url_text(const nlohmann::json& reply) { return json_text(json_field(reply, "url")); }

std::optional<std::string> netflow_pick_computer(const nlohmann::json& devices_reply, const std::string& fragment) {
  const nlohmann::json* items = json_field_array(devices_reply, "items");
  if (!items) return std::nullopt;
  // Fragment and name are both lowered, and the excluded words are already lower case, so
  // "BLAGAJNA-2" is recognised as excluded.
  const std::string wanted = unicode_lower(fragment);
  for (const nlohmann::json& d : *items) {
    if (!d.is_object()) continue;
    const std::string state = json_field_text(d, "state");
    if (state != "Online" && state != "Busy") continue;
    const std::string name = unicode_lower(json_field_text(d, "displayName"));
    // This test precedes the fragment test, so a fragment that names an excluded computer still
    // cannot select it.
    if (std::any_of(std::begin(excluded_names), std::end(excluded_names),
                    [&](const char* w) { return name.find(w) != std::string::npos; }))
      continue;
    if (!wanted.empty() && name.find(wanted) == std::string::npos) continue;
    const std::string* id = json_field_string(d, "id");
    // A match without a text id ends the search; later computers are not tried in its place.
    if (!id) return std::nullopt;
    return *id;
  }
  return std::nullopt;
}

// The first device with a known port wins, and within it the first such port in the record's own
// order: openPorts of [9000, 8080, 80] give 8080. A given ip must match the record's text exactly.
std::optional<NetflowTarget> netflow_pick_target(const nlohmann::json& detail, const std::string& ip) {
  for (const nlohmann::json& d : site_devices(detail)) {
    if (!ip.empty()) {
      const std::string* own = json_field_string(d, "ip");
      if (!own || *own != ip) continue;
    }
    for (std::int64_t p : open_ports(d))
      if (std::find(std::begin(netflow_ports), std::end(netflow_ports), p) != std::end(netflow_ports))
        return NetflowTarget{d, p};
  }
  return std::nullopt;
}

std::optional<std::string> netflow_probe_tunnel(const nlohmann::json& device, net::Socket socket) {
  // Milliseconds, applied to each recv and not to the whole answer, so a slow device that keeps
  // sending can take longer than ten seconds in total.
  const DWORD limit = 10000;
  (void)setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  // With HTTP/1.0 the server normally closes the connection after its answer, and that close is
  // what ends the read loop below.
  const std::string request = "GET / HTTP/1.0\r\nHost: " + json_field_text(device, "ip") + "\r\n\r\n";
  // send may accept just part of the data, so the loop continues from the bytes already taken.
  for (std::size_t at = 0; at < request.size();) {
    const int n = send(socket.get(), request.data() + at, static_cast<int>(request.size() - at), 0);
    if (n <= 0) return std::nullopt;
    at += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buf[16384];
  for (;;) {
    const int n = recv(socket.get(), buf, sizeof buf, 0);
    // A timeout lands here too, and what was read so far is dropped.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    // A device that keeps talking is cut off rather than read without end.
    if (answer.size() + static_cast<std::size_t>(n) > probe_limit) return std::nullopt;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  if (!is_valid_utf8(answer)) return std::nullopt;
  return answer;
}

void netflow_self_test_thread(api::Client client, NetflowChoice choice) {
  // 1. The computer.
  api::ApiResult list = api::request(client, "GET", "/api/devices");
  // A failed request goes on as JSON null, so the FAIL line below prints "null" in place of a
  // device list.
  const nlohmann::json devices = list ? *list : nlohmann::json(nullptr);
  const auto computer = netflow_pick_computer(devices, choice.device_fragment);
  if (!computer) {
    netflow_log(false, "no online device: " + std::string(utf8_head_chars(json_text(&devices), 300)));
    return;
  }
  // 2. The quick site.
  api::ApiResult quick = api::request(client, "POST", "/api/network-sites/quick", nlohmann::json{{"deviceId", *computer}});
  if (!quick) {
    netflow_log(false, "quick: " + quick.error().message);
    return;
  }
  const std::string site_id = json_field_text(*quick, "id");
  netflow_log(!site_id.empty(), "site created");
  // An empty id stays an empty segment, which the server refuses.
  const auto path = [&](std::string pattern, const std::string& device = {}) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{site}", site_id}, {"{device}", device}})
      if (const auto at = pattern.find(name); at != std::string::npos) pattern.replace(at, name.size(), api::path_segment(value));
    return pattern;
  };
  // 3. Consent, recorded by the test device itself (test runs only).
  netflow_log(api::request(client, "POST", path("/api/network-sites/{site}/consent"),
                           nlohmann::json{{"by", nullptr}, {"method", "device"}}).ok(),
              "consent");
  // 4. Scan.
  api::ApiResult scan = api::request(client, "POST", path("/api/network-sites/{site}/scan"));
  if (!scan) {
    netflow_log(false, "scan: " + scan.error().message);
    return;
  }
  const nlohmann::json* found = json_field(*scan, "found");
  // A missing or non-whole count fails the step just as zero does, and the line shows what the
  // server sent.
  const auto found_n = found ? json_whole(*found) : std::nullopt;
  netflow_log(found_n && *found_n > 0, "scan found " + json_text(found));
  // 5. The map.
  api::ApiResult map = api::request(client, "GET", path("/api/network-sites/{site}"));
  const nlohmann::json detail = map ? *map : nlohmann::json(nullptr);
  const std::size_t n = site_devices(detail).size();
  netflow_log(n > 0, "devices on map " + std::to_string(n));
  // 6. - 10.
  {
    // The block ends this function's hold on the registry and the tunnel result before the site is
    // deleted.
    auto registry = std::make_shared<TunnelRegistry>(client);
    const auto target = netflow_pick_target(detail, choice.device_ip);
    if (!target) {
      netflow_log(false, "no device with a known port");
    } else {
      const std::string device_id = json_field_text(target->device, "id");
      const bool https = target->port == 443;
      auto tunnel = open_tunnel_listener(registry, site_id, device_id, target->port, https);
      if (!tunnel) {
        netflow_log(false, "tunnel: " + tunnel.error().message);
      } else {
        netflow_log(tunnel->reachable, "tunnel " + json_text(json_field(target->device, "ip")) + " port " +
                                           std::to_string(target->port) + " -> " + tunnel->address + " " +
                                           tunnel->probe_error);
        // Ports 22, 443 and 8291 do not speak plain HTTP, so the page is fetched for 80 and 8080
        // alone.
        if (tunnel->reachable && (target->port == 80 || target->port == 8080)) {
          std::optional<std::string> answer;
          if (const auto addr = net::parse_sockaddr(tunnel->address))
            if (auto s = net::connect_tcp(*addr, std::chrono::milliseconds(6000)))
              answer = netflow_probe_tunnel(target->device, std::move(s).value());
          // The log shows just the first line, such as "HTTP/1.0 200 OK" without its carriage
          // return, while the marker is searched for in the whole answer.
          std::string first = answer ? answer->substr(0, answer->find('\n')) : std::string();
          if (!first.empty() && first.back() == '\r') first.pop_back();
          netflow_log(answer && answer->find("TUNEL-TEST-OK") != std::string::npos,
                      "page through tunnel: " + (first.empty() ? std::string("(nothing)") : first));
        }
      }
      // Asked for even when the tunnel failed, so this step gets its own verdict.
      const nlohmann::json body = {{"https", https}, {"port", target->port}};
      api::ApiResult web = api::request(client, "POST", path("/api/network-sites/{site}/devices/{device}/open-web", device_id), body);
      netflow_log(web.ok(), "open-web " + (web ? reply_url_text(*web) : web.error().message));
    }
  }
  // 11. Clean-up.
  netflow_log(api::request(client, "DELETE", path("/api/network-sites/{site}")).ok(), "site deleted");
}

}  // namespace vv::lan
