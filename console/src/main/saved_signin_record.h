#pragma once
// The saved sign-in record read from session.bin's plaintext, and which
// servers the test sign-in may go to. Pure logic, no system headers.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::main {

std::optional<std::string> saved_refresh_token(const nlohmann::json& value);

// The token in session.bin's plaintext for this sign-in. settings_server is the
// settings' server already normalised; builtin_in_effect tells whether the server
// in effect is the built-in default, the only one a token without a server may go to.
std::optional<std::string> token_from_plaintext(std::string_view plain, const std::string& settings_server,
                                                bool builtin_in_effect);

// Whether the test sign-in (KX_TEST_USER / KX_TEST_PASS) may go to this server:
// plain HTTP, no user info, and a host that is exactly a loopback address
// (127.0.0.0/8, ::1) or "localhost".
bool is_local_test_server(std::string_view server);

}  // namespace vv::main
