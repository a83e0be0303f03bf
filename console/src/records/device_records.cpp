#include "records/device_records.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "base/json_fields.h"
#include "base/utf.h"

namespace vv::records {
namespace {

using json = nlohmann::json;

// The key under which registrations of one computer meet, or empty when unusable.
std::string duplicate_key(const DeviceRecord& r) {
  if (device_flag(r, "isDisabled")) return {};
  const std::string host = ascii_lower(trim_blanks(device_text(r, "hostname")));
  if (host.empty()) return {};
  std::string mac;
  for (char c : ascii_lower(device_text(r, "primaryMac")))
    if (c != '-' && c != ':') mac.push_back(c);
  if (mac.size() != 12) return {};
  for (char c : mac)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  if (mac == "000000000000" || mac == "ffffffffffff") return {};
  // The customer's length first, and the MAC's fixed length last, keep the parts apart.
  const std::string customer = device_text(r, "customerId");
  return std::to_string(customer.size()) + ':' + customer + host + mac;
}

bool later_registration(const DeviceRecord& a, const DeviceRecord& b) {
  const std::string ra = json_timestamp(a, "registeredAt"), rb = json_timestamp(b, "registeredAt");
  if (ra != rb) return ra > rb;
  const std::string la = json_timestamp(a, "lastSeenAt"), lb = json_timestamp(b, "lastSeenAt");
  if (la != lb) return la > lb;
  return device_text(a, "id") > device_text(b, "id");
}

}  // namespace

std::string device_text(const DeviceRecord& record, std::string_view key) { return json_field_text(record, key); }

bool device_flag(const DeviceRecord& record, std::string_view key) { return json_field_flag(record, key); }

std::optional<double> device_number(const DeviceRecord& record, std::string_view key) {
  return json_field_number(record, key);
}

bool device_online(const DeviceRecord& record) {
  const std::string state = device_text(record, "state");
  return state == "Online" || state == "Busy";
}

std::vector<DeviceRecord> drop_duplicate_devices(std::vector<DeviceRecord> records) {
  std::vector<DeviceRecord> out;
  out.reserve(records.size());
  std::unordered_map<std::string, std::size_t> seen;
  seen.reserve(records.size());
  for (DeviceRecord& r : records) {
    std::string key = duplicate_key(r);
    if (key.empty()) {
      out.push_back(std::move(r));
      continue;
    }
    auto [it, inserted] = seen.try_emplace(std::move(key), out.size());
    if (inserted) {
      out.push_back(std::move(r));
    } else if (later_registration(r, out[it->second])) {
      out[it->second] = std::move(r);
    }
  }
  return out;
}

std::string json_timestamp(const DeviceRecord& record, std::string_view key) {
  std::string s = device_text(record, key);
  while (s.ends_with("+00:00")) s.resize(s.size() - 6);
  while (s.ends_with('Z')) s.pop_back();
  std::string before = s, fraction;
  if (std::size_t dot = s.find('.'); dot != std::string::npos) {
    before = s.substr(0, dot);
    fraction = s.substr(dot + 1);
  }
  if (fraction.size() < 6) fraction.append(6 - fraction.size(), '0');
  return before + "." + fraction;
}

std::string lookup_device_field(const DeviceRecord& record, std::string_view key) {
  std::optional<double> v = device_number(record, key);
  if (!v || !std::isfinite(*v)) return {};
  // Room for the largest double's 309 digits and a sign: a huge value reads as itself.
  char buf[330];
  auto r = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::fixed, 0);
  if (r.ec != std::errc{}) return {};
  std::string text(buf, r.ptr);
  if (text == "-0") text = "0";
  return text + " %";
}

std::vector<DeviceRecord> device_list_rows(const json& reply) {
  std::vector<DeviceRecord> rows;
  if (reply.is_object()) {
    auto it = reply.find("items");
    if (it != reply.end() && it->is_array()) rows = it->get<std::vector<json>>();
  }
  return drop_duplicate_devices(std::move(rows));
}

}  // namespace vv::records
