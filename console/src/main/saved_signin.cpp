/*
 * Yields the remembered refresh token when remembering is on, no test user is set, and the server
 * in effect and the configured one normalise to the same URL; a failure in these checks ends
 * without a token before the saved session is read.
 */
#include "main/saved_signin.h"

#include "base/utf.h"
#include "base/wipe.h"
#include "hooks/test_hooks.h"
#include "settings/saved_session.h"

namespace vv::main {

std::optional<std::string> load_saved_sign_in(const settings::Settings& settings, const std::string& server_in_effect) {
  if (!settings.remember) return std::nullopt;
  if (hooks::test_hooks()->test_user) return std::nullopt;
  auto in_effect = net::validate_server_url(server_in_effect);
  auto configured = net::validate_server_url(settings.server);
  if (!in_effect || !configured || *in_effect != *configured) return std::nullopt;
  auto plain = settings::read_session_plaintext();
  if (!plain) return std::nullopt;
  auto builtin = net::validate_server_url(settings::builtin_server_url());
  const bool builtin_in_effect = builtin && *builtin == *in_effect;
  auto token = token_from_plaintext(*plain, *configured, builtin_in_effect);
  // The token is a separate string by now, so wiping the plaintext leaves it intact.
  wipe(*plain);
  return token;
}

}  // namespace vv::main
