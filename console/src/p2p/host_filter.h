#pragma once
// Which of the computer's adapters and addresses become host candidates. Pure:
// the adapter walk hands in plain records, the rules pick the addresses.
#include <cstdint>
#include <string>
#include <vector>

namespace vv::p2p {

struct AdapterRecord {
  bool up = false;
  std::uint32_t if_type = 0;  // IF_TYPE_*: 24 software loopback, 131 tunnel
  std::wstring friendly_name;
  std::wstring description;
  std::vector<std::uint32_t> ipv4;  // unicast addresses in order, host order
};

// The usable IPv4 addresses in adapter order, then address order, each once.
std::vector<std::uint32_t> usable_host_addresses(const std::vector<AdapterRecord>& adapters);

}  // namespace vv::p2p
