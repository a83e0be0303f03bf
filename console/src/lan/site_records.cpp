/*
 * Turns the loosely typed JSON of sites and their devices into texts, icons, port lists and a sort
 * order. Missing or wrongly typed fields lead to fallbacks such as an empty text, an empty list or
 * a last place in the order. open_ports feeds both is_key_device and tool_ports, port_table
 * supplies classes and labels, and ipv4_sort_key ranks addresses for device_order_less. Nothing
 * here changes the records or keeps state between calls.
 */
#include "lan/site_records.h"

#include <algorithm>
#include <limits>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"

namespace vv::lan {
namespace {

// One known port. A port without a row has class None and the label "Vrata", and tool_ports leaves
// it out of the reported ports.
struct PortRow {
  std::int64_t port;
  const char* label;
  PortClass cls;
};

constexpr PortRow port_table[] = {
    {21, "FTP", PortClass::Tool},          {22, "SSH", PortClass::Tool},
    {23, "Telnet", PortClass::Tool},       {80, "Splet", PortClass::Web},
    {443, "Splet (https)", PortClass::Web}, {445, "Datoteke (SMB)", PortClass::Tool},
    {3389, "Oddaljeno namizje", PortClass::Tool}, {5000, "Splet", PortClass::Web},
    {5001, "Splet (https)", PortClass::Web}, {5900, "VNC", PortClass::Tool},
    {8000, "Splet", PortClass::Web},       {8080, "Splet", PortClass::Web},
    {8291, "WinBox", PortClass::Tool},     {8443, "Splet (https)", PortClass::Web},
    {8728, "MikroTik API", PortClass::Tool},
};

const PortRow* find_port(std::int64_t port) {
  for (const PortRow& r : port_table)
    if (r.port == port) return &r;
  return nullptr;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return contains(text, w); });
}

// Lower ranks come first in tool_ports. Ports that share rank 7 keep their relative order because
// the sort there is stable.
int port_rank(std::int64_t port) {
  switch (port) {
    case 80: return 0;
    case 443: return 1;
    case 8080: return 2;
    case 8443: return 3;
    case 8291: return 4;
    case 22: return 5;
    case 3389: return 6;
    default: return 7;
  }
}

// A decimal number of digits with one leading plus sign allowed, within 64 bits.
std::optional<std::uint64_t> read_unsigned(std::string_view piece) {
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before it can happen. With v at 1844674407370955161 a further 5 still
    // fits and gives the 64-bit maximum, while a 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

std::string device_display_name(const SiteDeviceRecord& device) {
  // The first non-empty text wins, from the most to the least personal name: an empty "name" with
  // hostname "printer-2" gives "printer-2".
  for (const char* key : {"name", "hostname", "snmpName", "netbiosName", "vendor", "ip"})
    if (const std::string* v = json_field_string(device, key); v && !v->empty()) return *v;
  return {};
}

std::string online_text(const SiteDeviceRecord& device) {
  const nlohmann::json* v = json_field(device, "online");
  // A missing or non-boolean value counts as unknown, not as offline.
  if (v && v->is_boolean()) return v->get<bool>() ? "na zvezi" : "ne odgovarja";
  return "ni znano";
}

std::string device_kind_icon(std::string_view kind) {
  // Kinds match by substring and the first hit wins, so the order of the tests matters: "print
  // server" gets the printer icon because "print" is tested before "server".
  const std::string k = unicode_lower(kind);
  if (contains_any(k, {"router", "gateway"})) return "\xEE\xA0\xB9";       // U+E839
  if (contains(k, "switch")) return "\xEE\xA5\xA9";                        // U+E969
  if (contains(k, "print")) return "\xEE\x9D\x89";                         // U+E749
  if (contains_any(k, {"nas", "storage", "server"})) return "\xEE\xB6\xA2"; // U+EDA2
  if (contains_any(k, {"camera", "kamera"})) return "\xEE\x9C\xA2";        // U+E722
  if (contains_any(k, {"ap", "wifi", "access"})) return "\xEE\x9C\x81";    // U+E701
  if (contains_any(k, {"phone", "mobile"})) return "\xEE\xA3\xAA";         // U+E8EA
  if (contains_any(k, {"tv", "media"})) return "\xEE\x9F\xB4";             // U+E7F4
  return "\xEE\x9F\xB8";                                                   // U+E7F8
}

// Lowers the text but not a and b, so callers must pass both words in lower case.
bool text_contains_either(std::string_view text, std::string_view a, std::string_view b) {
  const std::string lower = unicode_lower(text);
  return contains(lower, a) || contains(lower, b);
}

std::vector<std::int64_t> open_ports(const SiteDeviceRecord& device) {
  // Entries that are negative or not whole numbers are dropped; order and duplicates are kept, and
  // there is no upper limit.
  std::vector<std::int64_t> out;
  if (const nlohmann::json* ports = json_field_array(device, "openPorts"))
    for (const nlohmann::json& p : *ports)
      if (const auto n = json_whole(p); n && *n >= 0) out.push_back(*n);
  return out;
}

// The flag, a listed port or a word in the kind is enough. The ports are a list of their own, not
// the Web class of port_table: 8000 is Web there but makes no key device here.
bool is_key_device(const SiteDeviceRecord& device) {
  if (json_field_flag(device, "isKey")) return true;
  for (std::int64_t p : open_ports(device))
    if (p == 80 || p == 443 || p == 5000 || p == 5001 || p == 8080 || p == 8443) return true;
  const std::string* kind = json_field_string(device, "kind");
  return kind && !kind->empty() && contains_any(unicode_lower(*kind), {"nas", "router", "print", "server"});
}

// Searches from position inclusive, so a caller moves on by passing the last result plus one. A
// position past the end gives none.
std::optional<std::size_t> next_key_device(const nlohmann::json& devices, std::size_t position) {
  if (!devices.is_array()) return std::nullopt;
  for (std::size_t i = position; i < devices.size(); ++i)
    if (is_key_device(devices[i])) return i;
  return std::nullopt;
}

PortClass port_class(std::int64_t port) {
  const PortRow* r = find_port(port);
  return r ? r->cls : PortClass::None;
}

std::string tool_port_label(std::int64_t port) {
  const PortRow* r = find_port(port);
  return r ? r->label : "Vrata";
}

// Repeats the Tool rows of port_table by hand; a Tool port added there has to be added here too.
bool is_tunnel_tool_port(std::int64_t port) {
  switch (port) {
    case 21: case 22: case 23: case 445: case 3389: case 5900: case 8291: case 8728: return true;
    default: return false;
  }
}

std::uint64_t ipv4_sort_key(std::string_view ip) {
  std::vector<std::uint64_t> numbers;
  for (std::size_t start = 0;;) {
    const std::size_t dot = ip.find('.', start);
    const std::string_view piece = ip.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An unreadable piece is skipped and does not fail the address: "10.0.x.0.5" still yields four
    // numbers, while "10.0.x.5" yields three and sorts last.
    if (const auto n = read_unsigned(piece)) numbers.push_back(*n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() != 4) return std::numeric_limits<std::uint64_t>::max();
  // No range check on the pieces: large ones overlap, as the order has always had it.
  return (numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3];
}

// Key devices first, then by address. Both indexes must lie within the array, since at() throws
// otherwise. Equal devices compare as not less either way, as a sort requires.
bool device_order_less(const nlohmann::json& devices, std::size_t a, std::size_t b) {
  const nlohmann::json& da = devices.at(a);
  const nlohmann::json& db = devices.at(b);
  const bool ka = json_field_flag(da, "isKey");
  const bool kb = json_field_flag(db, "isKey");
  if (ka != kb) return ka;
  const std::string* ia = json_field_string(da, "ip");
  const std::string* ib = json_field_string(db, "ip");
  // A missing address gets the same key as an unreadable one, so both go to the end of their
  // group.
  const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
  return (ia ? ipv4_sort_key(*ia) : none) < (ib ? ipv4_sort_key(*ib) : none);
}

std::vector<std::int64_t> tool_ports(const SiteDeviceRecord& device) {
  std::vector<std::int64_t> ports;
  for (std::int64_t p : open_ports(device))
    if (port_class(p) != PortClass::None) ports.push_back(p);
  const std::string gear = unicode_lower(json_field_text(device, "kind") + " " + json_field_text(device, "vendor"));
  // Network gear is offered these four ports even when no scan reported them. A router with
  // openPorts [443, 5000] ends up with 80, 443, 8291, 22, 5000 after sorting and removing the
  // repeat.
  if (contains_any(gear, {"router", "gateway", "switch", "mikrotik", "routerboard", "usmerjevalnik", "stikalo", "ubiquiti"}))
    ports.insert(ports.begin(), {8291, 22, 80, 443});
  std::stable_sort(ports.begin(), ports.end(), [](std::int64_t a, std::int64_t b) { return port_rank(a) < port_rank(b); });
  std::vector<std::int64_t> out;
  // Equal ports need not be neighbours after the sort, because those of rank 7 can interleave
  // (5000, 21, 5000), so each is looked up in the whole output.
  for (std::int64_t p : ports)
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  return out;
}

// The reference points into detail, which must outlive it. Without a device list it is a shared
// empty array, so callers can loop without a null check.
const nlohmann::json& site_devices(const nlohmann::json& detail) {
  static const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json* d = json_field_array(detail, "devices");
  return d ? *d : none;
}

std::string site_detail_id(const nlohmann::json& detail) {
  // An id at the top level wins over one nested under "site".
  if (const std::string* id = json_field_string(detail, "id")) return *id;
  if (const nlohmann::json* site = json_field(detail, "site")) return json_field_text(*site, "id");
  return {};
}

std::string last_scan_text(const nlohmann::json& site) {
  // In an ISO 8601 timestamp the ten characters kept below are the date.
  const std::string* scanned = json_field_string(site, "lastScanAt");
  if (!scanned || scanned->empty()) return "—";
  // Whole characters: a byte cut could split one and leave text that is no UTF-8.
  return std::string(utf8_head_chars(*scanned, 10));
}

}  // namespace vv::lan
