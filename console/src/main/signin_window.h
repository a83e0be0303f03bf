#pragma once
// The sign-in window: user name and password, stay signed in, the two-step
// code, the forgotten-password request and the automatic sign-in with a saved
// session. Requests run on workers; the frame only polls for their replies.
#include <optional>
#include <string>

#include "api/api.h"
#include "kit/ui.h"
#include "main/signin_requests.h"
#include "settings/settings.h"

namespace vv::main {

struct MfaChallenge {
  std::string mfa_token;
  api::Client client;
  bool by_email = false;
};

struct SignInState {
  PendingRequest pending;
  std::string server;
  std::string username;
  std::string password;
  std::string code;
  std::string error;
  std::string info;
  std::optional<MfaChallenge> challenge;
  bool remember = true;
  bool test_tried = false;
  bool resuming = false;
};

struct SignInResult {
  api::Client client;
};

struct SignInFrameData {
  SignInState* state;
  settings::Settings* settings;
  SignInResult* result;
};

inline constexpr std::uint64_t signin_button_id = 0x21A49CCB89073352ull;
inline constexpr std::uint64_t forgot_button_id = 0xE9CF7D2238CCB37Full;
inline constexpr std::uint64_t verify_button_id = 0xDC94F2B66C811829ull;
inline constexpr std::uint64_t email_code_button_id = 0xB1DB2D598F35AA4Bull;

bool signin_frame(void* data, kit::Ui& ui);
bool signin_page(kit::Ui& ui, SignInState& state, settings::Settings& settings, SignInResult& result);

// Acts on one worker reply; true when the sign-in finished (the result holds the client).
bool apply_reply(kit::Ui& ui, SignInState& state, settings::Settings& settings, SignInResult& result,
                 SignInReply reply);

}  // namespace vv::main
