#include "main/saved_signin.h"

#include "base/files.h"
#include "base/json_text.h"
#include "base/utf.h"
#include "base/wipe.h"
#include "settings/saved_session.h"

namespace vv::main {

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

std::optional<std::string> load_saved_sign_in(const settings::Settings& settings, const std::string& server_in_effect) {
  if (!settings.remember) return std::nullopt;
  bool test_user = false;
  (void)files::env(L"KX_TEST_USER", &test_user);
  if (test_user) return std::nullopt;
  auto in_effect = net::validate_server_url(server_in_effect);
  auto configured = net::validate_server_url(settings.server);
  if (!in_effect || !configured || *in_effect != *configured) return std::nullopt;
  auto plain = settings::read_session_plaintext();
  if (!plain) return std::nullopt;
  auto builtin = net::validate_server_url(settings::builtin_server_url());
  const bool builtin_in_effect = builtin && *builtin == *in_effect;
  auto token = token_from_plaintext(*plain, *configured, builtin_in_effect);
  wipe(*plain);
  return token;
}

}  // namespace vv::main
