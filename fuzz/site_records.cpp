// A network site's detail from the server: every device rule reads any JSON
// without throwing, the device order is a strict weak order, and the tool
// ports come out without repeats.
#include <algorithm>
#include <numeric>

#include "base/utf.h"
#include "fuzz_input.h"
#include "lan/site_records.h"
#include "lan/tunnel_place.h"

using namespace vv;

// One input is parsed as a site's detail and also passed raw to the address key and the tunnel
// place. The detail's devices are read one by one, then sorted through a list of indexes, and
// neighbours in that list are checked against the same comparison.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  // Exceptions are off, so unparsable bytes give a discarded value, and that value still goes
  // through the site readers.
  const nlohmann::json detail = nlohmann::json::parse(text, nullptr, false);
  (void)lan::site_detail_id(detail);
  const nlohmann::json& devices = lan::site_devices(detail);
  for (const nlohmann::json& d : devices) {
    (void)lan::device_display_name(d);
    (void)lan::online_text(d);
    (void)lan::is_key_device(d);
    // The type is tested first because get_ref throws on a value that is not a string.
    if (const auto* kind = d.is_object() && d.contains("kind") && d["kind"].is_string() ? &d["kind"] : nullptr)
      fuzz::require(is_valid_utf8(lan::device_kind_icon(kind->get_ref<const std::string&>())), "an icon is UTF-8");
    const auto ports = lan::tool_ports(d);
    for (std::size_t i = 0; i < ports.size(); ++i)
      fuzz::require(std::count(ports.begin(), ports.end(), ports[i]) == 1, "tool ports repeat no port");
  }
  // Indexes are sorted, not devices, since the comparison takes positions in the list.
  std::vector<std::size_t> order(devices.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lan::device_order_less(devices, a, b); });
  // Asked in reverse, so neighbours that compare equal pass.
  for (std::size_t i = 0; i + 1 < order.size(); ++i)
    fuzz::require(!lan::device_order_less(devices, order[i + 1], order[i]), "the order is sorted");
  (void)lan::ipv4_sort_key(text);
  const lan::TunnelPlace p = lan::tunnel_place(text);
  fuzz::require(p.a >= 64 && p.a <= 253 && p.c >= 1 && p.c <= 254, "a loopback place in range");
  fuzz::require(p.fallback_port >= 20000 && p.fallback_port <= 39999, "a fallback port in range");
  return 0;
}
