#pragma once
// The remembered sign-in: session.bin in the data folder holds the refresh
// token and its server, protected for the current Windows user (DPAPI);
// prijava.log beside it records what happened to it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vv::settings {

// The plaintext of session.bin: {"refreshToken":..., "server":...}, compact, keys sorted.
std::string session_plaintext(std::string_view server, std::string_view refresh_token);

// Protects and writes session.bin through session.bin.next; failures go to prijava.log.
void save_session(const std::string& server, const std::string& refresh_token);
// Removes session.bin; a missing file is fine and nothing is logged.
void delete_session();
// The unprotected bytes of session.bin; none when missing, unreadable or foreign.
std::optional<std::string> read_session_plaintext();

// DPAPI with the file's fixed entropy, no user interface, bound to the user.
Result<std::string> protect_for_user(std::string_view plain);
Result<std::string> unprotect_for_user(std::string_view blob);

// The token listener of a client whose technician chose to stay signed in:
// saves session.bin for its own server with every new refresh token.
struct SessionListener {
  std::shared_ptr<const std::string> server;
  void operator()(const std::string& refresh_token) const { session_listener(server, refresh_token); }
  static void session_listener(const std::shared_ptr<const std::string>& server, const std::string& token);
};
SessionListener make_session_listener(std::string server);
// The consume-once entry: saves, then lets go of the captured address.
void session_listener_once(SessionListener&& listener, const std::string& refresh_token);

// One line to the log (INFO "prijava") and to prijava.log: epoch seconds, blank, message.
void signin_log(std::string_view message);
// The prijava.log line for a message at the given time (pure).
std::string signin_log_line(std::int64_t epoch_seconds, std::string_view message);

}  // namespace vv::settings
