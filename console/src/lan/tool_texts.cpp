/*
 * Builds and checks the texts behind the device tools: the SSH command, web addresses, ports, the
 * save body and the search. The functions work on their arguments alone and keep no state. Input
 * that cannot be used comes back as an empty optional where a wrong value would otherwise be
 * opened or dialled. The editors' texts pass through one trimming helper, so saving and the check
 * for changes see the same text.
 */
#include "lan/tool_texts.h"

#include <algorithm>
#include <cstdio>

#include "base/hash.h"
#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "lan/site_records.h"
#include "present/white_space.h"

namespace vv::lan {
namespace {

// Only text is folded to lower case, so prefix must already be lower case.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Nothing that would end an argument, steer a handler or hide in the log.
bool plain_address_text(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fall under
    // the control character test. As it is, they pass.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == ' ' || c == '\\' || c == '"') return false;
  }
  return true;
}

std::string edited_text(std::string_view edit) { return present::trim_white(edit); }

// An emptied editor is saved as JSON null, not as an empty string.
nlohmann::json text_or_null(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

nlohmann::json field_or_null(const nlohmann::json& device, std::string_view key) {
  const nlohmann::json* v = json_field(device, key);
  return v ? *v : nlohmann::json();
}

}  // namespace

// Splits at the first colon: "localhost:4022" gives "localhost" and "4022".
HostPort split_tunnel_address(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return {std::string(address), "0"};
  return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

std::string ssh_host_key_alias(std::string_view site_id, std::string_view device_id) {
  std::uint64_t h = fnv1a64(site_id);
  // The separator keeps the two ids apart in the hash: without it "ab" with "c" and "a" with "bc"
  // would hash the same bytes.
  h = fnv1a64(std::string_view("\x1f", 1), h);
  h = fnv1a64(device_id, h);
  // Sixteen hex digits, zero-padded, and the terminating zero.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return std::string("vv-") + hex;
}

std::vector<std::string> ssh_command_tokens(std::string_view address, std::string_view known_hosts,
                                            std::string_view host_key_alias) {
  const HostPort hp = split_tunnel_address(address);
  // With accept-new, ssh stores the key of a host it has not met and refuses one that changed. The
  // alias makes it look the key up by device and not by the tunnel's address. The window title
  // holds a blank, so each token has to stay one argument when the command line is put together.
  std::vector<std::string> tokens{"start", "SSH " + hp.host, "ssh", "-p", hp.port,
                                  "-o", "StrictHostKeyChecking=accept-new",
                                  "-o", "UserKnownHostsFile=" + std::string(known_hosts),
                                  "-o", "HostKeyAlias=" + std::string(host_key_alias),
                                  "-o", "LogLevel=ERROR"};
  std::string_view rest = ssh_legacy_options;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    tokens.emplace_back(rest.substr(0, blank));
    // The last option has no blank after it. Adding 1 to npos would wrap to 0 and the loop would
    // never end.
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  tokens.push_back("admin@" + hp.host);
  return tokens;
}

std::optional<std::string> web_address(std::string_view url, std::string_view server) {
  if (url.empty() || !plain_address_text(url)) return std::nullopt;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (!starts_with_ascii_nocase(url, scheme)) continue;
    const std::string_view rest = url.substr(scheme.size());
    const std::size_t host_end = rest.find_first_of("/?#");
    // A scheme with nothing before the first "/", "?" or "#" has no host to open.
    if (rest.substr(0, host_end).empty()) return std::nullopt;
    return std::string(url);
  }
  // A second slash would make this an address with a host of its own, not a path of the server.
  if (url[0] != '/' || (url.size() > 1 && url[1] == '/')) return std::nullopt;
  // The server's path (a console behind a path prefix) stays: the reply's
  // path is one of the same server as its REST paths.
  while (!server.empty() && server.back() == '/') server.remove_suffix(1);
  if (server.empty() || !plain_address_text(server)) return std::nullopt;
  // The slashes at the server's end are gone by now and url brings its own, so "server/app/" and
  // "/open" give "server/app/open".
  return std::string(server) + std::string(url);
}

// Cuts at whichever of "?" and "#" comes first and keeps that character: "/open?key=1#top" becomes
// "/open?***".
std::string masked_web_address(std::string_view address) {
  const std::size_t q = address.find_first_of("?#");
  if (q == std::string_view::npos) return std::string(address);
  return std::string(address.substr(0, q)) + address[q] + "***";
}

std::optional<std::int64_t> typed_port(std::string_view text) {
  const std::string t = present::trim_white(text);
  std::string_view digits = t;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Leading zeros count for nothing; a value past the range stops growing.
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // The cap keeps a long row of digits from overflowing and still lies outside the range:
    // "70000" stops at 65536 and is refused, while "+0080" gives 80.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), 65536);
  }
  if (negative) value = -value;
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

// Sends all five fields each time. The key mark and the uplink are copied from the device as it
// was read, so they are not lost when only a name or note is edited.
nlohmann::json device_save_body(const nlohmann::json& device, std::string_view name_edit, std::string_view note_edit) {
  nlohmann::json body = nlohmann::json::object();
  body["isKey"] = field_or_null(device, "isKey");
  // A kind not set by hand goes out as null, so saving a name does not pass it off as the user's
  // choice.
  body["kind"] = json_field_flag(device, "kindByHand") ? field_or_null(device, "kind") : nlohmann::json();
  body["name"] = text_or_null(edited_text(name_edit));
  body["notes"] = text_or_null(edited_text(note_edit));
  body["uplinkId"] = field_or_null(device, "uplinkId");
  return body;
}

bool device_edits_changed(const nlohmann::json& device, std::string_view name_edit, std::string_view note_edit) {
  return edited_text(name_edit) != json_field_text(device, "name") ||
         edited_text(note_edit) != json_field_text(device, "notes");
}

std::string sketch_query(std::string_view search) { return unicode_lower(present::trim_white(search)); }

// The query must come from sketch_query: names and kinds are lower-cased here, but the query is
// taken as it is. A match anywhere within the name, address or kind is enough.
bool device_matches_query(const nlohmann::json& device, std::string_view query) {
  if (query.empty()) return true;
  if (unicode_lower(device_display_name(device)).find(query) != std::string::npos) return true;
  if (json_field_text(device, "ip").find(query) != std::string::npos) return true;
  return unicode_lower(json_field_text(device, "kind")).find(query) != std::string::npos;
}

}  // namespace vv::lan
