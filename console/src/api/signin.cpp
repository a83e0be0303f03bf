/*
 * Carries out the steps of a sign-in on worker threads, each answering once with a SignInReply
 * whichever way it ends. A login either stores tokens in the client or ends in MfaRequired, whose
 * client and mfa_token the code and e-mail steps then need. Once tokens are stored,
 * persist_session ties them to the saved session, from which resume_session_thread can start
 * without a password; sign_out undoes both.
 */
#include "api/signin.h"

#include "base/json_fields.h"
#include "base/wipe.h"
#include "settings/saved_session.h"

namespace vv::api {

// The second-factor flag is tested before the tokens, so a reply with mfaRequired doesn't sign in,
// and without an mfaToken it is a failure.
SignInReply login_reply(const Client& client, const nlohmann::json& reply) {
  if (json_field_flag(reply, "mfaRequired")) {
    const std::string* token = json_field_string(reply, "mfaToken");
    if (!token || token->empty())
      return SignInReply::failed(plain_error("Strežnik ni vrnil zahteve za dvostopenjsko prijavo."));
    SignInReply r = SignInReply::with(SignInReply::MfaRequired, client);
    r.mfa_token = *token;
    r.by_email = json_field_text(reply, "mfaMethod") == "email";
    return r;
  }
  if (store_auth_reply(client, reply)) return SignInReply::with(SignInReply::SignedIn, client);
  return SignInReply::failed(plain_error("Strežnik ni vrnil podatkov za prijavo."));
}

void login_thread(SignInAnswer answer, std::string server, std::string username, std::string password) {
  auto client = connect(server);
  if (!client) {
    wipe(password);
    answer.send(SignInReply::failed(std::move(client).error()));
    return;
  }
  nlohmann::json body = {{"username", username}, {"password", password}};
  wipe(password);
  ApiResult reply = send_with_failover(*client, "POST", "/api/auth/login", &body, std::nullopt, true);
  // The JSON holds its own copy of the password, needed until send_with_failover has returned. It
  // is overwritten before either answer goes out.
  wipe(body["password"].get_ref<std::string&>());
  if (!reply) {
    answer.send(SignInReply::failed(std::move(reply).error()));
    return;
  }
  answer.send(login_reply(*client, reply.value()));
}

void mfa_verify_thread(SignInAnswer answer, Client client, std::string mfa_token, std::string code) {
  const nlohmann::json body = {{"code", code}, {"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa", &body, std::nullopt);
  if (!reply) {
    answer.send(SignInReply::failed(std::move(reply).error()));
  } else if (store_auth_reply(client, reply.value())) {
    answer.send(SignInReply::with(SignInReply::SignedIn, client));
  } else {
    answer.send(SignInReply::failed(plain_error("Strežnik ni vrnil podatkov za dvostopenjsko prijavo.")));
  }
}

// Success carries no client, so the window must keep the one it has for the code step.
void mfa_email_thread(SignInAnswer answer, Client client, std::string mfa_token) {
  const nlohmann::json body = {{"mfaToken", mfa_token}};
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/mfa/email", &body, std::nullopt);
  answer.send(reply ? SignInReply::with(SignInReply::MfaEmailSent) : SignInReply::failed(std::move(reply).error()));
}

void forgot_password_thread(SignInAnswer answer, std::string server, std::string login) {
  auto client = connect(server);
  if (!client) {
    answer.send(SignInReply::failed(std::move(client).error()));
    return;
  }
  const nlohmann::json body = {{"login", login}};
  ApiResult reply = request(*client, "POST", "/api/auth/forgot", body);
  answer.send(reply ? SignInReply::with(SignInReply::ForgotSent) : SignInReply::failed(std::move(reply).error()));
}

void persist_session(const Client& client, bool remember) {
  if (!remember) {
    settings::delete_session();
    return;
  }
  std::string token;
  {
    // The token is copied under its own lock, which is released before listener_lock is taken, so
    // the two aren't held together here.
    std::lock_guard lock(client->token_lock);
    token = client->refresh_token;
  }
  std::lock_guard lock(client->listener_lock);
  // A sign-out that came first wins: this client gets neither a saved session nor a listener.
  if (client->signed_out) return;
  if (!token.empty()) settings::save_session(client->base, token);
  client->token_listener = settings::make_session_listener(client->base);
}

void sign_out(const Client& client) {
  // The local sign-out comes first and the result of the logout request is ignored, so an
  // unreachable server can't keep the technician signed in.
  DroppedTokens dropped = sign_out_locally(client);
  settings::delete_session();
  const nlohmann::json body{{"refreshToken", dropped.refresh}};
  wipe(dropped.refresh);
  (void)send_with_failover(client, "POST", "/api/auth/logout", &body, dropped.access);
  wipe(dropped.access);
}

void resume_session_thread(SignInAnswer answer, std::string server, std::string token) {
  auto client = connect(server);
  if (!client) {
    answer.send(SignInReply::failed(std::move(client).error()));
    return;
  }
  Status refreshed = refresh_tokens(*client, token);
  wipe(token);
  if (refreshed) {
    persist_session(*client, true);
    answer.send(SignInReply::with(SignInReply::Resumed, *client));
    return;
  }
  const std::uint16_t status = refreshed.error().status;
  settings::signin_log("Samodejna prijava: HTTP " + std::to_string(status) + ".");
  // Only these two refusals remove the saved session; after a 500, say, it stays for another try.
  if (status == 401 || status == 403) settings::delete_session();
  answer.send(SignInReply::failed(std::move(refreshed).error()));
}

}  // namespace vv::api
