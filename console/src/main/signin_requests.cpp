#include "main/signin_requests.h"

#include <thread>

#include "base/utf.h"
#include "main/signin_window.h"

namespace vv::main {
namespace {

void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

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

void report(const ReplySender& sender, SignInReply reply, HWND window) {
  sender->send(std::move(reply));
  if (window) PostMessageW(window, WM_APP, 0, 0);
}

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

namespace vv::api {

using main::SignInReply;

SignInReply login_reply(const Client& client, const nlohmann::json& reply) {
  if (reply.is_object()) {
    auto mfa = reply.find("mfaRequired");
    if (mfa != reply.end() && mfa->is_boolean() && mfa->get<bool>()) {
      auto token = reply.find("mfaToken");
      if (token == reply.end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        return SignInReply::failed(plain_error("Strežnik ni vrnil zahteve za dvostopenjsko prijavo."));
      auto method = reply.find("mfaMethod");
      SignInReply r = SignInReply::with(SignInReply::MfaRequired, client);
      r.mfa_token = token->get<std::string>();
      r.by_email = method != reply.end() && method->is_string() && method->get_ref<const std::string&>() == "email";
      return r;
    }
  }
  if (store_auth_reply(client, reply)) return SignInReply::with(SignInReply::SignedIn, client);
  return SignInReply::failed(plain_error("Strežnik ni vrnil podatkov za prijavo."));
}

void login_thread(main::ReplySender sender, std::string server, std::string username, std::string password,
                  HWND window) {
  auto client = connect(server);
  if (!client) {
    main::wipe(password);
    main::report(sender, SignInReply::failed(std::move(client).error()), window);
    return;
  }
  nlohmann::json body = {{"username", username}, {"password", password}};
  main::wipe(password);
  ApiResult reply = send_with_failover(*client, "POST", "/api/auth/login", &body, std::nullopt);
  main::wipe(body["password"].get_ref<std::string&>());
  if (!reply) {
    main::report(sender, SignInReply::failed(std::move(reply).error()), window);
    return;
  }
  main::report(sender, login_reply(*client, reply.value()), window);
}

void mfa_verify_thread(main::ReplySender sender, Client client, std::string mfa_token, std::string code,
                       HWND window) {
  const nlohmann::json body = {{"code", code}, {"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa", &body, std::nullopt);
  if (!reply) {
    main::report(sender, SignInReply::failed(std::move(reply).error()), window);
  } else if (store_auth_reply(client, reply.value())) {
    main::report(sender, SignInReply::with(SignInReply::SignedIn, client), window);
  } else {
    main::report(sender, SignInReply::failed(plain_error("Strežnik ni vrnil podatkov za dvostopenjsko prijavo.")),
                 window);
  }
}

void mfa_email_thread(main::ReplySender sender, Client client, std::string mfa_token, HWND window) {
  const nlohmann::json body = {{"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa/email", &body, std::nullopt);
  main::report(sender, reply ? SignInReply::with(SignInReply::MfaEmailSent) : SignInReply::failed(std::move(reply).error()),
               window);
}

void forgot_password_thread(main::ReplySender sender, std::string server, std::string login, HWND window) {
  auto client = connect(server);
  if (!client) {
    main::report(sender, SignInReply::failed(std::move(client).error()), window);
    return;
  }
  const nlohmann::json body = {{"login", login}};
  ApiResult reply = request(*client, "POST", "/api/auth/forgot", body);
  main::report(sender, reply ? SignInReply::with(SignInReply::ForgotSent) : SignInReply::failed(std::move(reply).error()),
               window);
}

}  // namespace vv::api
