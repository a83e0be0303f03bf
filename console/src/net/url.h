#pragma once
// Server addresses as the technician types them: URL parsing after the WHATWG
// rules for the schemes the console meets, the base-address rule, and the
// percent-encoding of query parts and forms. Pure logic, no system calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vv::net {

struct Url {
  std::string scheme;    // lower case, without ':'
  std::string username;  // percent-encoded as in the input
  std::string password;
  bool has_password = false;
  std::string host;      // lower case; IPv6 without brackets
  bool ipv6 = false;
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  std::string path;      // "/" at least for special schemes
  std::optional<std::string> query;     // without '?'
  std::optional<std::string> fragment;  // without '#'

  // Host as written in a URL or a host-port text: IPv6 in brackets.
  std::string host_text() const;
  std::string serialize() const;
};

// Error message: a short Slovenian description of why the text is no URL.
Result<Url> parse_url(std::string_view text);

std::optional<std::uint16_t> default_port(std::string_view scheme);

// Normalised base address (no trailing slash) or the address error texts.
Result<std::string> validate_server_url(std::string_view text);
// The default server on port 443 when the base is the default server on another port.
std::optional<std::string> alternative_base_url(std::string_view base);

// A path (with query) from the server that may follow the host in a request
// line: one leading "/" (not "//", which would name another host), and no
// control character, space or backslash that could split or bend the request.
bool is_request_path(std::string_view path);

// RFC 3986 unreserved characters stay, everything else becomes %XX (upper case).
std::string percent_encode(std::string_view text);
// application/x-www-form-urlencoded: name=value pairs joined with '&', blanks as '+'.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace vv::net
