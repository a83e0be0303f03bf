#pragma once
// The sign-in window's requests: each runs on a short-lived worker thread,
// sends one reply over its own channel and wakes the window with WM_APP.
#include <windows.h>

#include <optional>
#include <string>

#include "api/api.h"
#include "api/signin.h"
#include "base/worker.h"

namespace vv::main {

// The reply record of the sign-in workers (they live in api, below this module).
using SignInReply = api::SignInReply;

// One running request; exactly one reply comes through it.
using PendingRequest = Pending<SignInReply>;

struct SignInState;

// Starts the request; the state's pending request becomes its receiving end, or,
// when no worker could start, the state's error text says so.
void start_login_request(HWND window, SignInState& state);
// The receiving end, or the failure when no worker could start.
Result<PendingRequest> start_mfa_verify_request(HWND window, const std::string& mfa_token, const api::Client& client,
                                                const std::string& code);
Result<PendingRequest> start_mfa_email_request(HWND window, const std::string& mfa_token, const api::Client& client);
Result<PendingRequest> start_forgot_password_request(HWND window, const std::string& server, const std::string& login);
Result<PendingRequest> start_resume_request(HWND window, const std::string& server, std::string token);

// A started request becomes the state's pending one; a failed start its error text.
void adopt_request(SignInState& state, Result<PendingRequest> started);

// White space trimmed at both ends (Unicode white space).
std::string trim(std::string_view text);

}  // namespace vv::main
