#pragma once
// The safe change's rules, free of drawing and of threads: what one frame
// takes and starts, what each button does, and the texts the tab shows. The
// requests go through Workers, so tests drive the whole machine on their own
// clock with replies they send themselves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "safe_change/safe_state.h"

namespace vv::safe_change {

// How the tab's requests reach the device (the real ones run agent commands on
// worker threads). Each fills the empty slot it is given, or leaves it empty
// when no request could start.
struct Workers {
  virtual ~Workers() = default;
  // "script.run" with the script limit 90 and the request limit 105: arming.
  virtual void start_safe_script(Pending<api::ApiResult>& slot, std::string script) = 0;
  // "script.run" with 60 and 75: keep, roll back now, the guard list.
  virtual void start_script(Pending<api::ApiResult>& slot, std::string script) = 0;
  // "health.snapshot", args null, 6 s.
  virtual void start_probe(Pending<api::ApiResult>& slot) = 0;
  // The check of the path to the server at host:port, as a safe-change script (90/105).
  virtual void start_path_check(Pending<api::ApiResult>& slot, std::string host, std::uint16_t port) = 0;
};

inline constexpr std::uint32_t minute_choices[] = {3, 5, 10, 15, 30};
inline constexpr std::size_t max_script_chars = 18000;

bool guard_open(const SafeChangeState& s);
bool script_running(const SafeChangeState& s);

// Everything a frame does before drawing, in order: the default time, the
// replies, the probe every 5 s, the status check 20 s after the deadline, the
// path check once the device answers. server_address is the client's base.
// True when another frame is wanted (a probe was started).
bool run_frame(SafeChangeState& s, Workers& w, Clock::time_point now, std::string_view server_address);

// The whole seconds left to the deadline, 0 once it has passed; none without one.
std::optional<std::int64_t> remaining_seconds(const SafeChangeState& s, Clock::time_point now);

// The button handlers. `label` is the freshly made guard label.
void press_arm(SafeChangeState& s, Workers& w, Clock::time_point now, const std::string& label);
void press_keep(SafeChangeState& s, Workers& w);
void press_roll_back_now(SafeChangeState& s, Workers& w);
void press_status(SafeChangeState& s, Workers& w);
void press_path_again(SafeChangeState& s);

// A script reply taken into the output panel and the guard.
void take_script_reply(SafeChangeState& s, const api::ApiResult& reply);
// A reply's "output" and "exitCode" as the panel shows them.
std::string script_reply_text(const nlohmann::json& reply);
// The reply of the path check in one line (its level and text).
PathResult path_check_summary(const api::ApiResult& reply);

// Number of Unicode scalar values of UTF-8 text.
std::size_t char_count(std::string_view text);

// ---- texts of the card ----
// "Povrnitev čez M:SS", or the expired / no-deadline line.
std::string countdown_text(const SafeChangeState& s, Clock::time_point now);
std::string_view answers_text(Reachability r);
// The path line under the card.
std::string path_line_text(const SafeChangeState& s);

inline constexpr std::string_view no_reply_tail =
    "). Če je sprememba prekinila povezavo, se bo naprava sama povrnila ob določeni uri; ko spet odgovori, pritisnite "
    "»Preveri stanje«.";

}  // namespace vv::safe_change
