#pragma once
// The sign-in workers: each sends one request to the sign-in endpoints, turns
// the answer into a SignInReply, sends it over its own channel and wakes the
// window that asked with WM_APP. The saved-session refresh answers the same way.
#include <windows.h>

#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"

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

// The sending end of a sign-in worker: its one reply, then WM_APP to the window.
using SignInAnswer = Answer<SignInReply>;

// Worker bodies, run through start_worker.
void login_thread(SignInAnswer answer, std::string server, std::string username, std::string password);
void mfa_verify_thread(SignInAnswer answer, Client client, std::string mfa_token, std::string code);
void mfa_email_thread(SignInAnswer answer, Client client, std::string mfa_token);
void forgot_password_thread(SignInAnswer answer, std::string server, std::string login);

// Steps of the sign-in answer without the network, for the workers and tests.
SignInReply login_reply(const Client& client, const nlohmann::json& reply);

// After a sign-in: saves session.bin and arms the token listener when the
// technician stays signed in; otherwise removes session.bin.
void persist_session(const Client& client, bool remember);
// The saved-session refresh: reports Resumed or the failure; 401/403 removes session.bin.
void resume_session_thread(SignInAnswer answer, std::string server, std::string token);

}  // namespace vv::api
