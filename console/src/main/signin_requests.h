#pragma once
// The sign-in window's requests: each runs on a short-lived worker thread,
// sends one reply over its own channel and wakes the window with WM_APP.
#include <windows.h>

#include <optional>
#include <string>

#include "api/api.h"
#include "api/signin.h"
#include "base/channel.h"

namespace vv::main {

// The reply record of the sign-in workers (they live in api, below this module).
using SignInReply = api::SignInReply;
using ReplySender = api::SignInSender;

// The receiving end of one running request; exactly one reply comes through it.
struct PendingRequest {
  SharedChannel<SignInReply> channel;
};

struct SignInState;

PendingRequest new_pending_request();
void start_login_request(HWND window, SignInState& state);
PendingRequest start_mfa_verify_request(HWND window, const std::string& mfa_token, const api::Client& client,
                                        const std::string& code);
PendingRequest start_mfa_email_request(HWND window, const std::string& mfa_token, const api::Client& client);
PendingRequest start_forgot_password_request(HWND window, const std::string& server, const std::string& login);
std::optional<SignInReply> take_reply(PendingRequest& pending);

// White space trimmed at both ends (ASCII blanks, tabs and line breaks).
std::string trim(std::string_view text);

}  // namespace vv::main
