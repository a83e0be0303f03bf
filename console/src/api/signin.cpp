#include "api/signin.h"

#include "settings/saved_session.h"

namespace vv::api {
namespace {

void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

}  // namespace

void report(const SignInSender& sender, SignInReply reply, HWND window) {
  sender->send(std::move(reply));
  if (window) PostMessageW(window, WM_APP, 0, 0);
}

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

void login_thread(SignInSender sender, std::string server, std::string username, std::string password,
                  HWND window) {
  auto client = connect(server);
  if (!client) {
    wipe(password);
    report(sender, SignInReply::failed(std::move(client).error()), window);
    return;
  }
  nlohmann::json body = {{"username", username}, {"password", password}};
  wipe(password);
  ApiResult reply = send_with_failover(*client, "POST", "/api/auth/login", &body, std::nullopt);
  wipe(body["password"].get_ref<std::string&>());
  if (!reply) {
    report(sender, SignInReply::failed(std::move(reply).error()), window);
    return;
  }
  report(sender, login_reply(*client, reply.value()), window);
}

void mfa_verify_thread(SignInSender sender, Client client, std::string mfa_token, std::string code,
                       HWND window) {
  const nlohmann::json body = {{"code", code}, {"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa", &body, std::nullopt);
  if (!reply) {
    report(sender, SignInReply::failed(std::move(reply).error()), window);
  } else if (store_auth_reply(client, reply.value())) {
    report(sender, SignInReply::with(SignInReply::SignedIn, client), window);
  } else {
    report(sender, SignInReply::failed(plain_error("Strežnik ni vrnil podatkov za dvostopenjsko prijavo.")),
                 window);
  }
}

void mfa_email_thread(SignInSender sender, Client client, std::string mfa_token, HWND window) {
  const nlohmann::json body = {{"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa/email", &body, std::nullopt);
  report(sender, reply ? SignInReply::with(SignInReply::MfaEmailSent) : SignInReply::failed(std::move(reply).error()),
               window);
}

void forgot_password_thread(SignInSender sender, std::string server, std::string login, HWND window) {
  auto client = connect(server);
  if (!client) {
    report(sender, SignInReply::failed(std::move(client).error()), window);
    return;
  }
  const nlohmann::json body = {{"login", login}};
  ApiResult reply = request(*client, "POST", "/api/auth/forgot", body);
  report(sender, reply ? SignInReply::with(SignInReply::ForgotSent) : SignInReply::failed(std::move(reply).error()),
               window);
}

void persist_session(const Client& client, bool remember) {
  if (!remember) {
    settings::delete_session();
    return;
  }
  std::string token;
  {
    std::lock_guard lock(client->token_lock);
    token = client->refresh_token;
  }
  if (!token.empty()) settings::save_session(client->base, token);
  std::lock_guard lock(client->listener_lock);
  client->token_listener = settings::make_session_listener(client->base);
}

void resume_session_thread(SignInSender sender, std::string server, std::string token, HWND window) {
  auto client = connect(server);
  if (!client) {
    report(sender, SignInReply::failed(std::move(client).error()), window);
    return;
  }
  Status refreshed = refresh_tokens(*client, token);
  std::fill(token.begin(), token.end(), '\0');
  if (refreshed) {
    persist_session(*client, true);
    report(sender, SignInReply::with(SignInReply::Resumed, *client), window);
    return;
  }
  const std::uint16_t status = refreshed.error().status;
  settings::signin_log("Samodejna prijava: HTTP " + std::to_string(status) + ".");
  if (status == 401 || status == 403) settings::delete_session();
  report(sender, SignInReply::failed(std::move(refreshed).error()), window);
}

}  // namespace vv::api
