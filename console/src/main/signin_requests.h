#pragma once
// The sign-in window's requests: each runs on a short-lived worker thread,
// sends one reply over its own channel and wakes the window with WM_APP.
#include <windows.h>

#include <optional>
#include <string>

#include "api/api.h"
#include "base/channel.h"

namespace vv::main {

struct SignInReply {
  enum Kind { Failed, SignedIn, Resumed, MfaRequired, MfaEmailSent, ForgotSent };
  Kind kind = Failed;
  api::ApiError error;   // Failed
  api::Client client;    // SignedIn, Resumed, MfaRequired
  std::string mfa_token; // MfaRequired
  bool by_email = false; // MfaRequired

  static SignInReply failed(api::ApiError e) { return SignInReply{Failed, std::move(e), {}, {}, false}; }
  static SignInReply with(Kind k, api::Client c = {}) { return SignInReply{k, {}, std::move(c), {}, false}; }
};

using ReplySender = SharedChannel<SignInReply>;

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

// Sends the reply (dropped when nobody listens) and wakes the window.
void report(const ReplySender& sender, SignInReply reply, HWND window);

// White space trimmed at both ends (ASCII blanks, tabs and line breaks).
std::string trim(std::string_view text);

}  // namespace vv::main

namespace vv::api {

void login_thread(main::ReplySender sender, std::string server, std::string username, std::string password,
                  HWND window);
void mfa_verify_thread(main::ReplySender sender, Client client, std::string mfa_token, std::string code,
                       HWND window);
void mfa_email_thread(main::ReplySender sender, Client client, std::string mfa_token, HWND window);
void forgot_password_thread(main::ReplySender sender, std::string server, std::string login, HWND window);

// Steps of the sign-in answer without the network, for the workers and tests.
main::SignInReply login_reply(const Client& client, const nlohmann::json& reply);

}  // namespace vv::api
