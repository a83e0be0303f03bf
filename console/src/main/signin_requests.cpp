#include "main/signin_requests.h"

#include <thread>

#include "base/utf.h"
#include "main/signin_window.h"

namespace vv::main {
namespace {

// Workers are never joined: the window learns of their end only through the reply.
template <class F>
void start_worker(F body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    // No thread: the request stays pending until the window closes.
  }
}

}  // namespace

std::string trim(std::string_view text) { return trim_blanks(text); }

PendingRequest new_pending_request() { return PendingRequest{make_channel<SignInReply>()}; }

void start_login_request(HWND window, SignInState& state) {
  state.error.clear();
  state.info.clear();
  PendingRequest pending = new_pending_request();
  start_worker([sender = pending.channel, server = state.server, user = trim(state.username),
                pass = state.password, window]() mutable {
    api::login_thread(std::move(sender), std::move(server), std::move(user), std::move(pass), window);
  });
  state.pending = std::move(pending);
}

PendingRequest start_mfa_verify_request(HWND window, const std::string& mfa_token, const api::Client& client,
                                        const std::string& code) {
  PendingRequest pending = new_pending_request();
  start_worker([sender = pending.channel, client, mfa_token, code, window]() mutable {
    api::mfa_verify_thread(std::move(sender), std::move(client), std::move(mfa_token), std::move(code), window);
  });
  return pending;
}

PendingRequest start_mfa_email_request(HWND window, const std::string& mfa_token, const api::Client& client) {
  PendingRequest pending = new_pending_request();
  start_worker([sender = pending.channel, client, mfa_token, window]() mutable {
    api::mfa_email_thread(std::move(sender), std::move(client), std::move(mfa_token), window);
  });
  return pending;
}

PendingRequest start_forgot_password_request(HWND window, const std::string& server, const std::string& login) {
  PendingRequest pending = new_pending_request();
  start_worker([sender = pending.channel, server, login, window]() mutable {
    api::forgot_password_thread(std::move(sender), std::move(server), std::move(login), window);
  });
  return pending;
}

std::optional<SignInReply> take_reply(PendingRequest& pending) {
  if (!pending.channel) return std::nullopt;
  return pending.channel->try_recv();
}

}  // namespace vv::main
