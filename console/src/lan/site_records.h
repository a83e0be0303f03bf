#pragma once
// The records of network sites and their devices as the server sends them:
// read by key, never mapped to fixed structures, and the small rules the
// network page, its sketch and the tools share. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::lan {

using SiteRecord = nlohmann::json;
using SiteDeviceRecord = nlohmann::json;

// First non-empty text of "name", "hostname", "snmpName", "netbiosName", "vendor", "ip".
std::string device_display_name(const SiteDeviceRecord& device);
// "na zvezi", "ne odgovarja" or "ni znano".
std::string online_text(const SiteDeviceRecord& device);
// The icon-font glyph of a kind text, as UTF-8.
std::string device_kind_icon(std::string_view kind);
bool text_contains_either(std::string_view text, std::string_view a, std::string_view b);
bool is_key_device(const SiteDeviceRecord& device);
// The index of the next key device from position on; none past the end.
std::optional<std::size_t> next_key_device(const nlohmann::json& devices, std::size_t position);

enum class PortClass { None, Web, Tool };
PortClass port_class(std::int64_t port);
// The port's label; "Vrata" for a port outside the table.
std::string tool_port_label(std::int64_t port);
// The ports a tunnel (not the server's web address) serves.
bool is_tunnel_tool_port(std::int64_t port);

// The numeric key of a dotted address; 2^64 - 1 unless exactly four numbers read.
std::uint64_t ipv4_sort_key(std::string_view ip);
bool device_order_less(const nlohmann::json& devices, std::size_t a, std::size_t b);
// The ports the device panel offers buttons for, in their order.
std::vector<std::int64_t> tool_ports(const SiteDeviceRecord& device);

// The whole, non-negative numbers of "openPorts" in order.
std::vector<std::int64_t> open_ports(const SiteDeviceRecord& device);
// A site detail's devices ("devices"; any other type: none).
const nlohmann::json& site_devices(const nlohmann::json& detail);
// A site detail's id: "id", else "site" -> "id"; empty when neither is text.
std::string site_detail_id(const nlohmann::json& detail);
// When the site was last scanned, as its counter shows it: the first ten
// characters of "lastScanAt" (the date of an ISO time), "—" without one.
std::string last_scan_text(const nlohmann::json& site);

}  // namespace vv::lan
