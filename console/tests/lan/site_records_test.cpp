/*
 * Feeds small JSON devices and sites to the record readers and compares the text, flag, sort key
 * or list they return. No server is involved and no state is shared, so the tests can run in any
 * order. Many rows hold missing, null or wrongly typed fields, which the readers must answer with
 * a fallback. Key-device status and address keys come together in the list order, while kind,
 * vendor and open ports together decide the tool ports.
 */
#include "lan/site_records.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vv::lan {
namespace {

using nlohmann::json;

// An empty name falls through to the hostname and the number 7 is passed over for snmpName, but a
// single space counts as a name.
TEST(SiteRecords, DisplayNameAndOnlineText) {
  const struct {
    const char* device;
    const char* name;
  } names[] = {
      {R"({"name":"","hostname":"sw1","ip":"10.0.0.1"})", "sw1"},
      {R"({"vendor":"Ubiquiti","ip":"10.0.0.2"})", "Ubiquiti"},
      {R"({"name":" ","hostname":"x"})", " "},
      {R"({"name":7,"snmpName":"snmp","netbiosName":"nb"})", "snmp"},
      {R"({})", ""},
  };
  for (const auto& t : names) EXPECT_EQ(device_display_name(json::parse(t.device)), t.name) << t.device;
  EXPECT_EQ(online_text(json::parse(R"({"online":null})")), "ni znano");
  EXPECT_EQ(online_text(json::parse(R"({"online":false})")), "ne odgovarja");
  EXPECT_EQ(online_text(json::parse(R"({"online":true})")), "na zvezi");
  // Only a JSON boolean counts; the string "true" reads as unknown, just like null.
  EXPECT_EQ(online_text(json::parse(R"({"online":"true"})")), "ni znano");
}

TEST(SiteRecords, KindIconsTakeTheFirstMatchingWord) {
  const struct {
    const char* kind;
    const char* glyph;
  } cases[] = {
      {"Printer/Copier", "\xEE\x9D\x89"}, {"NAS-Server", "\xEE\xB6\xA2"}, {"", "\xEE\x9F\xB8"},
      {"Laptop", "\xEE\x9C\x81"},         {"Switch with Access", "\xEE\xA5\xA9"}, {"GATEWAY", "\xEE\xA0\xB9"},
      {"Kamera", "\xEE\x9C\xA2"},         {"Mobile", "\xEE\xA3\xAA"}, {"Smart TV", "\xEE\x9F\xB4"},
  };
  for (const auto& t : cases) EXPECT_EQ(device_kind_icon(t.kind), t.glyph) << t.kind;
  // One of the two words is enough: "x" occurs nowhere, and the capital S still matches.
  EXPECT_TRUE(text_contains_either("ŠOLSKI Strežnik", "strežnik", "x"));
}

TEST(SiteRecords, KeyDevices) {
  const struct {
    const char* device;
    bool key;
  } cases[] = {
      {R"({"isKey":true})", true},
      {R"({"isKey":"true"})", false},
      {R"({"openPorts":[8443.0]})", false},
      {R"({"openPorts":[8000]})", false},
      {R"({"openPorts":["x",-1,5001]})", true},
      {R"({"kind":"Main Router"})", true},
      {R"({"kind":"laptop"})", false},
  };
  for (const auto& t : cases) EXPECT_EQ(is_key_device(json::parse(t.device)), t.key) << t.device;
  const json list = json::parse(R"([{}, {"isKey":true}, {}, {"kind":"printer"}])");
  EXPECT_EQ(next_key_device(list, 0), 1u);
  EXPECT_EQ(next_key_device(list, 2), 3u);
  // A start equal to the list's size is allowed and finds nothing.
  EXPECT_FALSE(next_key_device(list, 4));
}

TEST(SiteRecords, PortTable) {
  EXPECT_EQ(tool_port_label(8291), "WinBox");
  // A port without a label of its own gets the general word, and its class is None.
  EXPECT_EQ(tool_port_label(9100), "Vrata");
  EXPECT_EQ(port_class(8000), PortClass::Web);
  EXPECT_EQ(port_class(8728), PortClass::Tool);
  EXPECT_EQ(port_class(9100), PortClass::None);
}

TEST(SiteRecords, AddressKeysAndOrder) {
  EXPECT_LT(ipv4_sort_key("10.0.0.1"), ipv4_sort_key("10.0.0.20"));
  // A part that is not a number is dropped, so four numbers remain; five numbers make no address.
  EXPECT_EQ(ipv4_sort_key("10.0.0.x.1"), ipv4_sort_key("10.0.0.1"));
  EXPECT_EQ(ipv4_sort_key("+10.0.0.1"), ipv4_sort_key("10.0.0.1"));
  // Text that is no IPv4 address gets the largest key and so sorts behind the real ones.
  EXPECT_EQ(ipv4_sort_key("fe80::1"), UINT64_MAX);
  EXPECT_EQ(ipv4_sort_key("1.2.3.4.5"), UINT64_MAX);
  const json list = json::parse(R"([{"ip":"10.0.0.20"},{},{"ip":"10.0.0.1"},{"isKey":true},{"isKey":true,"ip":"10.0.0.9"}])");
  // Positions are sorted, not devices, because the comparison takes indices into the unchanged
  // list.
  std::vector<std::size_t> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return device_order_less(list, a, b); });
  // Key devices first (the one without an address last among them), then by address.
  EXPECT_EQ(order, (std::vector<std::size_t>{4, 3, 2, 0, 1}));
}

// Open ports come out in the table's order without duplicates, and 9100 is dropped. The switch and
// the Ubiquiti device get the four management ports even where the scan did not list them.
TEST(SiteRecords, ToolPorts) {
  const struct {
    const char* device;
    std::vector<std::int64_t> ports;
  } cases[] = {
      {R"({"kind":"Switch","vendor":"MikroTik","openPorts":[8291]})", {80, 443, 8291, 22}},
      {R"({"kind":"pc","openPorts":[3389,22,9100,8080,80,80]})", {80, 8080, 22, 3389}},
      {R"({"kind":"nas","openPorts":[5001,445,21]})", {5001, 445, 21}},
      {R"({"vendor":"Ubiquiti"})", {80, 443, 8291, 22}},
  };
  for (const auto& t : cases) EXPECT_EQ(tool_ports(json::parse(t.device)), t.ports) << t.device;
}

TEST(SiteRecords, DetailIdAndDevices) {
  EXPECT_EQ(site_detail_id(json::parse(R"({"site":{"id":"s1"}})")), "s1");
  // The outer id wins over the nested one.
  EXPECT_EQ(site_detail_id(json::parse(R"({"id":"s2","site":{"id":"s1"}})")), "s2");
  EXPECT_TRUE(site_devices(json::parse(R"({"devices":{}})")).empty());
  EXPECT_EQ(site_devices(json::parse(R"({"devices":[1,2]})")).size(), 2u);
}

// The text is cut, not parsed as a date, so "5. 3. 2026" passes whole with its exact ten
// characters.
TEST(SiteRecords, LastScanShowsTenWholeCharacters) {
  const struct {
    const char* site;
    const char* shown;
  } cases[] = {
      {R"({"lastScanAt":"2026-03-05T09:07:00Z"})", "2026-03-05"},
      {R"({"lastScanAt":"5. 3. 2026"})", "5. 3. 2026"},
      {R"({"lastScanAt":"čž"})", "čž"},
      // Ten characters, not ten bytes: the tenth is the second "č", kept whole.
      {R"({"lastScanAt":"2026-03-čč 09:07"})", "2026-03-čč"},
      {R"({"lastScanAt":""})", "—"},
      {R"({"lastScanAt":null})", "—"},
      {R"({"lastScanAt":20260305})", "—"},
      {R"({})", "—"},
      {R"([])", "—"},
  };
  for (const auto& c : cases) EXPECT_EQ(last_scan_text(json::parse(c.site)), c.shown) << c.site;
}

}  // namespace
}  // namespace vv::lan
