#pragma once
// The sign-in workers: each sends one request to the sign-in endpoints, turns
// the answer into a SignInReply, sends it over its own channel and wakes the
// window that asked with WM_APP. The saved-session refresh answers the same way.
#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/channel.h"

namespace vv::api {

struct SignInReply {
  enum Kind { Failed, SignedIn, Resumed, MfaRequired, MfaEmailSent, ForgotSent };
  Kind kind = Failed;
  ApiError error;        // Failed
  Client client;         // SignedIn, Resumed, MfaRequired
  std::string mfa_token; // MfaRequired
  bool by_email = false; // MfaRequired

  static SignInReply failed(ApiError e) { return SignInReply{Failed, std::move(e), {}, {}, false}; }
  static SignInReply with(Kind k, Client c = {}) { return SignInReply{k, {}, std::move(c), {}, false}; }
};

using SignInSender = SharedChannel<SignInReply>;

// Sends the reply (dropped when nobody listens) and wakes the window.
void report(const SignInSender& sender, SignInReply reply, HWND window);

void login_thread(SignInSender sender, std::string server, std::string username, std::string password, HWND window);
void mfa_verify_thread(SignInSender sender, Client client, std::string mfa_token, std::string code, HWND window);
void mfa_email_thread(SignInSender sender, Client client, std::string mfa_token, HWND window);
void forgot_password_thread(SignInSender sender, std::string server, std::string login, HWND window);

// Steps of the sign-in answer without the network, for the workers and tests.
SignInReply login_reply(const Client& client, const nlohmann::json& reply);

// After a sign-in: saves session.bin and arms the token listener when the
// technician stays signed in; otherwise removes session.bin.
void persist_session(const Client& client, bool remember);
// The saved-session refresh: reports Resumed or the failure; 401/403 removes session.bin.
void resume_session_thread(SignInSender sender, std::string server, std::string token, HWND window);

}  // namespace vv::api
