/*
 * Turns JSON values into display texts and picks names, rows, hosts and bytes out of server data.
 * display_text is the centre: it sends numbers to number_text, translates status words and times,
 * joins arrays by calling itself and sums up objects through next_summary_part. plain_value_text
 * and value_text keep strings as they came and differ from it in how they treat simple values.
 * Nothing here keeps state, and unsuitable input gives an empty result instead of an exception.
 */
#include "present/value_text.h"

#include <charconv>
#include <cmath>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "present/result_text.h"
#include "present/time_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

constexpr std::string_view middle_dot_separator = " · ";
// In order of preference: the first key with a non-empty text names the object.
constexpr std::string_view name_keys[] = {"displayName", "name", "title", "label", "hostname", "message"};

std::string status_word_or_text(const std::string& s) {
  // Two separators and the length mark a time; if it can't be converted, its characters are
  // rearranged without a zone.
  if (s.size() >= 19 && s[4] == '-' && s[10] == 'T') {
    if (auto local = local_time_text(s, false)) return *local;
    return iso_text_plain(s);
  }
  if (s == "Active") return "aktivna";
  if (s == "Expired") return "potekla";
  if (s == "Suspended") return "začasno ustavljena";
  // An empty text makes lists leave the word out.
  if (s == "None") return {};
  return s;
}

// The largest double has 309 digits before the point: room for all of them,
// so a huge number from the server reads as itself, not as 0.
constexpr std::size_t fixed_room = 330;

// Fixed notation with `decimals` places, rounded to nearest with ties to even.
std::string fixed_text(double v, int decimals) {
  char buf[fixed_room];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc{}) return "0";
  return std::string(buf, r.ptr);
}

}  // namespace

std::string number_text(const json& n) {
  // Tested first because is_number_integer is also true for unsigned numbers, and one above the
  // signed 64-bit range would come out negative.
  if (n.is_number_unsigned()) return std::to_string(n.get<std::uint64_t>());
  if (n.is_number_integer()) return std::to_string(n.get<std::int64_t>());
  if (!n.is_number_float()) return {};
  const double v = n.get<double>();
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  if (r.ec != std::errc{}) return {};
  std::string s(buf, r.ptr);
  // to_chars gives the shortest form that reads back the same, so 5.0 comes as "5" and gets ".0"
  // to stay recognisable as a fraction. Infinity and NaN get no suffix.
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Moves the caller's iterator past the field it returns, so the next call goes on from there.
// Nested arrays and objects are skipped, which keeps a summary one level deep.
std::optional<std::string> next_summary_part(json::const_iterator& it, json::const_iterator end) {
  for (; it != end; ++it) {
    const json& v = it.value();
    if (v.is_array() || v.is_object() || is_uuid_id_field(it.key(), v)) continue;
    std::string part = result_key_caption(it.key()) + ": " + display_text(v);
    ++it;
    return part;
  }
  return std::nullopt;
}

std::string display_text(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean:
      return value.get<bool>() ? "da" : "ne";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return number_text(value);
    case json::value_t::string:
      return status_word_or_text(value.get_ref<const std::string&>());
    case json::value_t::array: {
      std::string out;
      for (const json& e : value) {
        std::string t = display_text(e);
        // Elements without text leave no comma behind: [1, null, 2] reads "1, 2".
        if (t.empty()) continue;
        if (!out.empty()) out += ", ";
        out += t;
      }
      return out;
    }
    case json::value_t::object: {
      for (std::string_view key : name_keys) {
        auto it = value.find(key);
        // A name is returned as written, without the translation of status words.
        if (it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
          return it->get<std::string>();
      }
      std::string out;
      auto it = value.cbegin();
      // At most four fields are shown; skipped ones don't count towards the four.
      for (int parts = 0; parts < 4; ++parts) {
        std::optional<std::string> part = next_summary_part(it, value.cend());
        if (!part) break;
        if (!out.empty()) out += middle_dot_separator;
        out += *part;
      }
      return out;
    }
    default:
      return {};
  }
}

std::string plain_value_text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array() || value.is_object()) return display_text(value);
  if (value.is_boolean() || value.is_number()) return display_text(value);
  return {};
}

std::string value_text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Written as JSON has it, so a boolean reads "true" here, where display_text says "da".
  if (value.is_boolean() || value.is_number()) return value.dump();
  if (value.is_array()) {
    std::string out;
    bool first = true;
    for (const json& e : value) {
      // Unlike display_text, an empty element keeps its place: ["a", "", "b"] reads "a, , b".
      if (!first) out += ", ";
      first = false;
      out += e.is_string() ? e.get<std::string>() : display_text(e);
    }
    return out;
  }
  if (value.is_object()) return display_text(value);
  return {};
}

std::string customer_label(const json& record, std::string_view third_key) {
  std::string out;
  // The order of the keys is the order of the parts; missing and empty ones leave no separator.
  for (std::string_view key : {std::string_view("company"), std::string_view("customer"), third_key}) {
    const std::string* text = json_field_string(record, key);
    if (!text || text->empty()) continue;
    if (!out.empty()) out += middle_dot_separator;
    out += *text;
  }
  return out;
}

std::string whole_text(double v) {
  const std::string text = fixed_text(std::round(v), 0);
  // Rounding -0.4 gives negative zero, which would print as "-0".
  return text == "-0" ? "0" : text;
}

std::string size_text(double bytes) {
  constexpr double kib = 1024.0, mib = kib * 1024, gib = mib * 1024;
  // The unit is chosen before rounding, so 1048575 bytes, one short of a megabyte, read "1024 KB".
  if (bytes >= gib) return fixed_text(bytes / gib, 1) + " GB";
  if (bytes >= mib) return fixed_text(bytes / mib, 1) + " MB";
  if (bytes >= kib) return fixed_text(bytes / kib, 0) + " KB";
  return fixed_text(bytes, 0) + " B";
}

// Gives the host in lower case with its port, 443 or 80 if none is written. The scheme must be in
// lower case. User names and bracketed IPv6 addresses are refused, as their characters fail the
// port or host check.
std::optional<std::pair<std::string, std::uint16_t>> server_host(std::string_view address) {
  if (address.size() < 7) return std::nullopt;
  std::uint16_t port;
  std::string_view rest;
  if (address.starts_with("https://")) {
    port = 443;
    rest = address.substr(8);
  } else if (address.starts_with("http://")) {
    port = 80;
    rest = address.substr(7);
  } else {
    return std::nullopt;
  }
  // Cuts off the path, query and fragment first, so a colon in them is not taken for a port.
  std::string_view authority = rest.substr(0, rest.find_first_of("#/?"));
  std::string_view host = authority;
  if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    std::string_view digits = authority.substr(colon + 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Checked after each digit, so a long run of digits can't overflow `value`.
      if (value > 65535) return std::nullopt;
    }
    port = static_cast<std::uint16_t>(value);
  }
  // 253 characters is the longest a DNS name can be.
  if (host.empty() || host.size() > 253) return std::nullopt;
  std::string lower;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return std::nullopt;
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return std::pair{std::move(lower), port};
}

std::vector<std::uint8_t> decode_base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    // A byte is taken as soon as eight bits are there, and fewer left at the end are dropped:
    // "TQ==" gives 12 bits, one byte 0x4D, and four unused bits.
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 0xFF));
      bits &= (1u << count) - 1;
    }
  }
  return out;
}

std::string string_elements(const json& array) {
  std::string out;
  if (!array.is_array()) return out;
  // A flag instead of a test for empty output, so a leading empty string keeps its line.
  bool first = true;
  for (const json& e : array) {
    if (!e.is_string()) continue;
    if (!first) out += '\n';
    first = false;
    out += e.get_ref<const std::string&>();
  }
  return out;
}

std::optional<std::string> record_name(const json& record) {
  if (!record.is_object()) return std::nullopt;
  for (const char* key : {"name", "displayName"}) {
    auto it = record.find(key);
    // An empty text counts as a name here and ends the search.
    if (it != record.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

std::optional<std::string> summary_name(const json& record) {
  if (!record.is_object()) return std::nullopt;
  auto summary = record.find("summary");
  if (summary == record.end() || !summary->is_object()) return std::nullopt;
  for (const char* key : {"displayName", "hostname"}) {
    auto it = summary->find(key);
    if (it != summary->end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

// Returns copies, so the rows don't depend on the reply's lifetime. "items" wins over "rows", but
// only if it is an array.
std::vector<json> reply_rows(const json& reply) {
  if (reply.is_array()) return reply.get<std::vector<json>>();
  if (reply.is_object()) {
    for (const char* key : {"items", "rows"}) {
      auto it = reply.find(key);
      if (it != reply.end() && it->is_array()) return it->get<std::vector<json>>();
    }
  }
  return {};
}

std::string fold_for_search(std::string_view text) {
  // Lower case comes first, so the three letters replaced below need only their small forms.
  std::string lower = unicode_lower(text);
  std::string out;
  out.reserve(lower.size());
  bool pending_space = false;
  for (std::size_t i = 0; i < lower.size();) {
    std::size_t len = 1;
    char32_t cp = utf8_code_point(lower, i, len);
    i += len;
    if (cp == 0x10D) cp = U'c';
    else if (cp == 0x161) cp = U's';
    else if (cp == 0x17E) cp = U'z';
    if (!is_unicode_letter(cp) && !is_unicode_digit(cp)) {
      // The space waits until another letter or digit follows, so runs shrink to one space and
      // none stands at either end: " Šola - 3/b " becomes "sola 3 b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace vv::present
