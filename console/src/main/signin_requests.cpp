/*
 * Starts the sign-in window's background calls, one worker per request, and returns or stores the
 * receiving end of its reply. The inputs are copied or moved into the worker's function, so the
 * window may change its fields while the request runs. The password login puts its request into
 * the state through adopt_request, while the other starters leave that to their caller. Nothing
 * here checks whether a request is already running; callers do that before they start one.
 */
#include "main/signin_requests.h"

#include "base/utf.h"
#include "main/signin_window.h"

namespace vv::main {

std::string trim(std::string_view text) { return std::string(trim_white_view(text)); }

// A failed start also drops the earlier request, so the window does not stay busy waiting for a
// reply.
void adopt_request(SignInState& state, Result<PendingRequest> started) {
  if (!started) {
    state.pending.drop();
    state.error = started.error().message;
    return;
  }
  state.pending = std::move(started).value();
}

void start_login_request(HWND window, SignInState& state) {
  state.error.clear();
  state.info.clear();
  // The name is trimmed but the password goes out exactly as typed, since spaces may belong to it.
  adopt_request(state, start_worker<SignInReply>("", window, [server = state.server, user = trim(state.username),
                                                            pass = state.password](api::SignInAnswer answer) mutable {
    api::login_thread(std::move(answer), std::move(server), std::move(user), std::move(pass));
  }));
}

Result<PendingRequest> start_mfa_verify_request(HWND window, const std::string& mfa_token, const api::Client& client,
                                                const std::string& code) {
  return start_worker<SignInReply>("", window, [client, mfa_token, code](api::SignInAnswer answer) mutable {
    api::mfa_verify_thread(std::move(answer), std::move(client), std::move(mfa_token), std::move(code));
  });
}

Result<PendingRequest> start_mfa_email_request(HWND window, const std::string& mfa_token, const api::Client& client) {
  return start_worker<SignInReply>("", window, [client, mfa_token](api::SignInAnswer answer) mutable {
    api::mfa_email_thread(std::move(answer), std::move(client), std::move(mfa_token));
  });
}

Result<PendingRequest> start_forgot_password_request(HWND window, const std::string& server, const std::string& login) {
  return start_worker<SignInReply>("", window, [server, login](api::SignInAnswer answer) mutable {
    api::forgot_password_thread(std::move(answer), std::move(server), std::move(login));
  });
}

Result<PendingRequest> start_resume_request(HWND window, const std::string& server, std::string token) {
  return start_worker<SignInReply>("", window, [server, token = std::move(token)](api::SignInAnswer answer) mutable {
    api::resume_session_thread(std::move(answer), std::move(server), std::move(token));
  });
}

}  // namespace vv::main
