#include <gtest/gtest.h>

#include <thread>

#include "base/threads.h"
#include "main/saved_signin.h"
#include "main/signin_requests.h"
#include "main/signin_window.h"

namespace vv::main {
namespace {

using nlohmann::json;

api::Client test_client() {
  auto c = api::connect("http://127.0.0.1:9");
  EXPECT_TRUE(c.ok());
  return c.ok() ? *c : nullptr;
}

TEST(SignInRequests, LoginReplies) {
  struct Case {
    json reply;
    SignInReply::Kind kind;
    std::string text;  // failure text, or the mfaToken
    bool by_email = false;
  } cases[] = {
      {{{"mfaRequired", true}, {"mfaToken", ""}}, SignInReply::Failed, "Strežnik ni vrnil zahteve za dvostopenjsko prijavo."},
      {{{"mfaRequired", true}}, SignInReply::Failed, "Strežnik ni vrnil zahteve za dvostopenjsko prijavo."},
      {{{"mfaRequired", true}, {"mfaToken", "m1"}, {"mfaMethod", "Email"}}, SignInReply::MfaRequired, "m1", false},
      {{{"mfaRequired", true}, {"mfaToken", "m2"}, {"mfaMethod", "email"}}, SignInReply::MfaRequired, "m2", true},
      {{{"mfaRequired", false}}, SignInReply::Failed, "Strežnik ni vrnil podatkov za prijavo."},
      {nullptr, SignInReply::Failed, "Strežnik ni vrnil podatkov za prijavo."},
      {{{"mfaRequired", "true"}, {"tokens", {{"accessToken", "a"}, {"refreshToken", "r"}}}}, SignInReply::SignedIn, ""},
      {{{"accessToken", "a"}, {"refreshToken", "r"}, {"user", {{"username", "u"}}}}, SignInReply::SignedIn, ""},
  };
  for (const auto& c : cases) {
    api::Client client = test_client();
    SignInReply r = api::login_reply(client, c.reply);
    EXPECT_EQ(r.kind, c.kind) << c.reply.dump();
    if (c.kind == SignInReply::Failed) {
      EXPECT_EQ(r.error.message, c.text);
      EXPECT_EQ(r.error.status, 0);
      EXPECT_FALSE(r.error.code.has_value());
    }
    if (c.kind == SignInReply::MfaRequired) {
      EXPECT_EQ(r.mfa_token, c.text);
      EXPECT_EQ(r.by_email, c.by_email);
      EXPECT_EQ(r.client, client);
      EXPECT_TRUE(api::access_token(client).empty());
    }
    if (c.kind == SignInReply::SignedIn) {
      EXPECT_EQ(api::access_token(r.client), "a");
    }
  }
}

TEST(SignInRequests, TakeReplyNeverWaits) {
  PendingRequest p{make_channel<SignInReply>()};
  EXPECT_FALSE(p.take().has_value());
  api::SignInAnswer{p.channel, nullptr}.send(SignInReply::with(SignInReply::ForgotSent));
  auto r = p.take();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->kind, SignInReply::ForgotSent);
  EXPECT_FALSE(p.take().has_value());
}

// A worker that cannot start is an error on the form, not a progress bar that never ends.
TEST(SignInRequests, AWorkerThatCannotStartIsShownNotWaitedFor) {
  SignInState state;
  state.server = "http://127.0.0.1:9";
  state.username = "tehnik";
  state.password = "geslo";
  threads::fail_starts_for_tests(true);
  start_login_request(nullptr, state);
  EXPECT_FALSE(state.pending.busy());
  EXPECT_EQ(state.error, "Sistem ni mogel začeti nove niti.");
  state.error.clear();
  adopt_request(state, start_forgot_password_request(nullptr, state.server, "tehnik"));
  EXPECT_FALSE(state.pending.busy());
  EXPECT_EQ(state.error, "Sistem ni mogel začeti nove niti.");
  EXPECT_FALSE(start_resume_request(nullptr, state.server, "rt_x").ok());
  threads::fail_starts_for_tests(false);

  // Started, the request is pending until its one reply arrives.
  state.error.clear();
  start_login_request(nullptr, state);
  ASSERT_TRUE(state.pending.busy());
  EXPECT_TRUE(state.error.empty());
  std::optional<SignInReply> reply;
  while (!(reply = state.pending.channel->recv_for(std::chrono::seconds(60)))) {
  }
  EXPECT_EQ(reply->kind, SignInReply::Failed);  // nothing listens on port 9
}

TEST(SavedSignIn, TokenFromPlaintext) {
  const std::string s = "https://a.example:8443";
  struct Case {
    std::string plain;
    bool builtin;
    std::optional<std::string> token;
  } cases[] = {
      {R"({"refreshToken":"rt1","server":"https://a.example:8443"})", false, "rt1"},
      {R"({"refreshToken":"rt1","server":"https://A.example:8443/"})", false, "rt1"},  // normalised before comparing
      {R"({"refreshToken":"rt1","server":"https://b.example:8443"})", false, std::nullopt},
      {R"({"refreshToken":"","server":"https://a.example:8443"})", false, std::nullopt},
      {R"({"refreshToken":"rt1"})", false, std::nullopt},
      {R"({"refreshToken":"rt1","server":5})", false, std::nullopt},
      {R"("rt_x")", true, std::nullopt},  // JSON, not an object
      // The legacy bare token names no server: only for the built-in default.
      {"rt_abc", true, "rt_abc"},
      {"rt_abc", false, std::nullopt},
      {"xx_abc", true, std::nullopt},
      {"rt_\xff", true, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(token_from_plaintext(c.plain, s, c.builtin), c.token) << c.plain;
  EXPECT_EQ(saved_refresh_token(json{{"refreshToken", "t"}}), "t");
  EXPECT_EQ(saved_refresh_token(json{{"refreshToken", 1}}), std::nullopt);
  EXPECT_EQ(saved_refresh_token(json::array()), std::nullopt);
}

TEST(SignInWindow, LocalTestServers) {
  struct Case { const char* server; bool local; };
  const Case cases[] = {
      {"http://localhost:5000", true},
      {"http://LOCALHOST:5000/", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.1.2.3:8080", true},
      {"http://[::1]:8080", true},
      {"https://localhost:5000", false},
      {"http://127.0.0.", true},  // read as 127.0.0.0, as a browser reads it
      {"http://0x7f.1", true},
      {"http://127.0.0.1.example.net", false},
      {"http://127.0.0.1@example.net", false},
      {"http://user@127.0.0.1", false},
      {"http://user:pass@localhost", false},
      {"http://localhost.example.net", false},
      {"http://localhostx", false},
      {"http://128.0.0.1", false},
      {"http://[::2]", false},
      {"http://example.net/127.0.0.1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_local_test_server(c.server), c.local) << c.server;
  EXPECT_EQ(trim(" \t 123456 \r\n"), "123456");
  EXPECT_EQ(trim("\xC2\xA0tehnik\xE2\x80\x83"), "tehnik");
  EXPECT_EQ(trim("\xE3\x80\x80"), "");
}

}  // namespace
}  // namespace vv::main
