/*
 * Picks the IPv4 addresses worth offering to the other side: adapters are dropped by state, type
 * and name, then single addresses by range and repetition. Addresses are compared in host order,
 * so the first octet is the top byte.
 */
#include "p2p/host_filter.h"

#include <algorithm>
#include <string_view>

#include "base/unicode_case.h"
#include "base/utf.h"

namespace vv::p2p {
namespace {

constexpr std::uint32_t if_type_loopback = 24;
constexpr std::uint32_t if_type_tunnel = 131;

// Virtual machines, containers, VPN tunnels and capture drivers: their
// addresses are not reachable from the customer's side.
constexpr std::string_view skipped_words[] = {"hyper-v", "vethernet", "wsl",      "vmware",    "virtualbox", "docker",
                                              "loopback", "tap-",     "wintun",  "tailscale", "zerotier",   "pseudo"};

bool usable_address(std::uint32_t ip) {
  if (ip == 0) return false;
  if ((ip >> 24) == 127) return false;
  if ((ip >> 16) == 0xA9FE) return false;  // 169.254.0.0/16
  return true;
}

}  // namespace

std::vector<std::uint32_t> usable_host_addresses(const std::vector<AdapterRecord>& adapters) {
  std::vector<std::uint32_t> out;
  for (const auto& a : adapters) {
    if (!a.up || a.if_type == if_type_loopback || a.if_type == if_type_tunnel) continue;
    // The words above are lower case, so the names are lowered before the search: "vEthernet
    // (WSL)" matches "vethernet".
    const std::string name = unicode_lower(narrow(a.friendly_name) + " " + narrow(a.description));
    if (std::any_of(std::begin(skipped_words), std::end(skipped_words),
                    [&](std::string_view w) { return name.find(w) != std::string::npos; }))
      continue;
    for (std::uint32_t ip : a.ipv4) {
      if (!usable_address(ip)) continue;
      // A search of the output, not a set, keeps the order of first appearance.
      if (std::find(out.begin(), out.end(), ip) != out.end()) continue;
      out.push_back(ip);
    }
  }
  return out;
}

}  // namespace vv::p2p
