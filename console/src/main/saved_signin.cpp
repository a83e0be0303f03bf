#include "main/saved_signin.h"

#include "base/files.h"
#include "base/json_text.h"
#include "base/utf.h"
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
    auto normalised = api::validate_server_url(server->get_ref<const std::string&>());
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
  auto in_effect = api::validate_server_url(server_in_effect);
  auto configured = api::validate_server_url(settings.server);
  if (!in_effect || !configured || *in_effect != *configured) return std::nullopt;
  auto plain = settings::read_session_plaintext();
  if (!plain) return std::nullopt;
  auto builtin = api::validate_server_url(settings::builtin_server_url());
  const bool builtin_in_effect = builtin && *builtin == *in_effect;
  auto token = token_from_plaintext(*plain, *configured, builtin_in_effect);
  std::fill(plain->begin(), plain->end(), '\0');
  return token;
}

}  // namespace vv::main

namespace vv::api {

void persist_session(const Client& client, bool remember) {
  if (!remember) {
    settings::delete_session();
    return;
  }
  std::string token;
  {
    std::lock_guard lock(client->token_lock);
    token = client->refresh_token;
  }
  if (!token.empty()) settings::save_session(client->base, token);
  std::lock_guard lock(client->listener_lock);
  client->token_listener = settings::make_session_listener(client->base);
}

void resume_session_thread(main::ReplySender sender, std::string server, std::string token, HWND window) {
  auto client = connect(server);
  if (!client) {
    main::report(sender, main::SignInReply::failed(std::move(client).error()), window);
    return;
  }
  Status refreshed = refresh_tokens(*client, token);
  std::fill(token.begin(), token.end(), '\0');
  if (refreshed) {
    persist_session(*client, true);
    main::report(sender, main::SignInReply::with(main::SignInReply::Resumed, *client), window);
    return;
  }
  const std::uint16_t status = refreshed.error().status;
  signin_log("Samodejna prijava: HTTP " + std::to_string(status) + ".");
  if (status == 401 || status == 403) settings::delete_session();
  main::report(sender, main::SignInReply::failed(std::move(refreshed).error()), window);
}

}  // namespace vv::api
