#pragma once
// The self-test of the network tools for the scripted test runner: one run
// through the whole chain against the live server, one PASS or FAIL event
// line per step.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "net/socket.h"

namespace vv::lan {

struct NetflowChoice {
  std::string device_fragment;  // KX_NETFLOW_DEVICE; empty: any computer
  std::string device_ip;        // KX_NETFLOW_IP; empty: any network device
};

void netflow_self_test_thread(api::Client client, NetflowChoice choice);
void netflow_log(bool pass, const std::string& text);
// "GET /" through the tunnel; the whole answer (at most 1 MiB), none on a failure.
std::optional<std::string> netflow_probe_tunnel(const nlohmann::json& device, net::Socket socket);
std::string reply_url_text(const nlohmann::json& reply);

// The computer the run uses: the first on line whose name holds the fragment
// and none of the excluded words; none when there is no such one.
std::optional<std::string> netflow_pick_computer(const nlohmann::json& devices_reply, const std::string& fragment);
struct NetflowTarget {
  nlohmann::json device;
  std::int64_t port = 0;
};
std::optional<NetflowTarget> netflow_pick_target(const nlohmann::json& detail, const std::string& ip);

}  // namespace vv::lan
