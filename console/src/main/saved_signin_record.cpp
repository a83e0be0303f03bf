#include "main/saved_signin_record.h"

#include "base/json_text.h"
#include "base/utf.h"
#include "net/url.h"

namespace vv::main {
namespace {

bool is_ipv4_loopback(std::string_view host) {
  // The parser has already made every IPv4 form dotted-decimal.
  int parts = 0;
  std::size_t i = 0;
  while (i <= host.size()) {
    const std::size_t dot = std::min(host.find('.', i), host.size());
    const std::string_view part = host.substr(i, dot - i);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    if (parts == 0 && part != "127") return false;
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

}  // namespace

std::optional<std::string> saved_refresh_token(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find("refreshToken");
  if (it == value.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> token_from_plaintext(std::string_view plain, const std::string& settings_server,
                                                bool builtin_in_effect) {
  if (!is_valid_utf8(plain)) return std::nullopt;
  // Too deep or not JSON: only the legacy bare token below can still match.
  if (auto parsed = parse_json(plain)) {
    const nlohmann::json& j = *parsed;
    if (!j.is_object()) return std::nullopt;
    auto server = j.find("server");
    if (server == j.end() || !server->is_string()) return std::nullopt;
    auto normalised = net::validate_server_url(server->get_ref<const std::string&>());
    if (!normalised || *normalised != settings_server) return std::nullopt;
    return saved_refresh_token(j);
  }
  // The legacy form names no server: a refresh token may only go to the server
  // that issued it, and the only one such a file can come from is the built-in default.
  if (plain.size() >= 3 && plain.substr(0, 3) == "rt_" && builtin_in_effect) return std::string(plain);
  return std::nullopt;
}

bool is_local_test_server(std::string_view server) {
  auto url = net::parse_url(server);
  if (!url || url->scheme != "http" || !url->username.empty() || url->has_password) return false;
  if (url->ipv6) return url->host == "::1";
  return url->host == "localhost" || is_ipv4_loopback(url->host);
}

}  // namespace vv::main
