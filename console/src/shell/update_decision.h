#pragma once
// When the main window installs a staged console update: after a 10-second
// notice when no session is open, after the technician's consent when
// sessions are open, never from a folder it cannot write. Pure: the frame
// gives the facts and carries out the step.
#include <chrono>
#include <optional>
#include <string>

namespace vv::shell {

using UpdateClock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds update_notice{10000};

struct UpdateCountdown {
  std::optional<UpdateClock::time_point> restart_at;  // the notice's start
  std::optional<std::string> announced;               // the version last prompted or announced
};

enum class UpdateStep {
  None,
  Prompt,       // ask first: sessions are open
  Countdown,    // success toast, installation in 10 s (take the staged version)
  NotWritable,  // error toast once per version (take the staged version)
  Dropped,      // taken without a word: already announced
  Install,      // the notice is over and nothing stands in the way
};

struct UpdateFacts {
  std::optional<std::string> staged;  // copied under its lock
  std::size_t sessions = 0;
  bool slot_idle = true;
  bool writable = true;
  UpdateClock::time_point now;
};

struct UpdateDecision {
  UpdateStep step = UpdateStep::None;
  std::string version;
  bool take_staged = false;
};

UpdateDecision decide_update(UpdateCountdown& c, const UpdateFacts& facts);

std::string update_prompt_text(const std::string& staged);
std::string update_countdown_text(const std::string& version);
std::string update_not_writable_text(const std::string& version);
// After "Posodobi zdaj" failed: by whether the folder can be written.
std::string update_install_failed_text(bool writable);

}  // namespace vv::shell
