// The safe change's machine: one frame's steps, the buttons and the texts.
//
// Sections: small helpers; replies; the frame; buttons; texts.
#include "safe_change/safe_machine.h"

#include "device/record_texts.h"
#include "log/log.h"
#include "present/value_text.h"
#include "present/white_space.h"
#include "safe_change/guard_scripts.h"

namespace vv::safe_change {
namespace {

using json = nlohmann::json;
using std::chrono::seconds;

constexpr std::string_view log_module = "varno";
constexpr auto probe_every = seconds(5);
constexpr auto auto_status_after = seconds(20);

std::string phase_number(SafePhase p) { return std::to_string(static_cast<int>(p)); }

std::string_view trim_end(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' ||
                           text.back() == '\v' || text.back() == '\f'))
    text.remove_suffix(1);
  return text;
}

// Keeps a log entry to one line: "a\r\nb" gives "a". Without a line feed the whole text is
// returned as it is.
std::string first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

// A missing or non-string output reads as empty, which during arming means no marker and so no
// guard.
std::string reply_output(const json& reply) {
  if (reply.is_object())
    if (auto it = reply.find("output"); it != reply.end() && it->is_string()) return it->get<std::string>();
  return {};
}

// Label and deadline go together: without the label run_frame stops probing, and without the
// deadline the countdown has nothing to show.
void close_guard(SafeChangeState& s) {
  s.guard_label.reset();
  s.rollback_deadline.reset();
}

// The label is checked again before it goes into a script or the log.
bool valid_label(const SafeChangeState& s) { return s.guard_label && device::is_guard_id(*s.guard_label); }

}  // namespace

bool guard_open(const SafeChangeState& s) { return s.guard_label.has_value(); }
bool script_running(const SafeChangeState& s) { return s.safe_reply.busy(); }

// Counts the bytes that do not continue a character, so the two bytes of "č" count as one. The
// text is not checked for valid UTF-8.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// ---- replies ----

std::string script_reply_text(const json& reply) {
  // A reply without an exit code shows null. Output "ok\r\n" with code 0 becomes "ok", a blank
  // line and "[izhodna koda 0]".
  json code = nullptr;
  if (reply.is_object())
    if (auto it = reply.find("exitCode"); it != reply.end()) code = *it;
  return std::string(trim_end(reply_output(reply))) + "\n\n[izhodna koda " + code.dump() + "]";
}

// safe_phase tells which request is being answered, so it must not change while a script is in
// flight. A reply to keep or roll back closes the guard whatever its text says; a status reply
// leaves it as it is.
void take_script_reply(SafeChangeState& s, const api::ApiResult& reply) {
  if (reply) {
    const std::string output = reply_output(*reply);
    s.safe_output = script_reply_text(*reply);
    // A set-up that failed prints no marker: no guard exists on the device.
    if (s.safe_phase == SafePhase::Confirming || s.safe_phase == SafePhase::RollingBack ||
        (s.safe_phase == SafePhase::Arming && output.find(armed_marker) == std::string::npos))
      close_guard(s);
    log::write(log::Level::Info, log_module, "odgovor (" + phase_number(s.safe_phase) + "): " + first_line(output));
    return;
  }
  // The guard stays open on an error, because a lost reply does not tell whether the device armed
  // it. The bracket opened in the arming text is closed by no_reply_tail.
  const std::string& error = reply.error().message;
  s.safe_output = s.safe_phase == SafePhase::Arming ? "Odgovora ni (" + error + std::string(no_reply_tail) : error;
  log::write(log::Level::Warn, log_module, "ukaz (" + phase_number(s.safe_phase) + ") brez odgovora: " + error);
}

// ---- the frame ----

std::optional<std::int64_t> remaining_seconds(const SafeChangeState& s, Clock::time_point now) {
  if (!s.rollback_deadline) return std::nullopt;
  if (now >= *s.rollback_deadline) return 0;
  // Fractions are cut off: 59.9 s gives 59, and the last part-second before the deadline already
  // gives 0.
  return std::chrono::duration_cast<seconds>(*s.rollback_deadline - now).count();
}

// The script reply is taken before anything is started, so a guard it closes gets no further probe
// in the same frame.
bool run_frame(SafeChangeState& s, Workers& w, Clock::time_point now, std::string_view server_address) {
  bool again = false;
  if (s.confirm_minutes == 0) s.confirm_minutes = 5;
  if (std::optional<api::ApiResult> reply = s.safe_reply.take()) take_script_reply(s, *reply);
  if (std::optional<api::ApiResult> reply = s.probe_reply.take())
    s.device_answers = *reply ? Reachability::Answering : Reachability::NotAnswering;
  // The first probe starts at once. The interval runs from start to start without overlap: a probe
  // that takes 6 s is followed by the next on the first frame after its reply.
  if (guard_open(s) && !s.probe_reply.busy() && (!s.last_probe_at || now - *s.last_probe_at >= probe_every)) {
    s.last_probe_at = now;
    w.start_probe(s.probe_reply);
    again = true;
  }
  const std::optional<std::int64_t> remaining = remaining_seconds(s, now);
  // Fires once per arming; press_arm clears the flag. For a deadline at 12:05:00 it can run from
  // 12:05:20. The test of remaining comes first, which makes reading the deadline safe.
  if (remaining && *remaining == 0 && guard_open(s) && s.device_answers == Reachability::Answering &&
      !script_running(s) && !s.auto_status_done && now - *s.rollback_deadline >= auto_status_after) {
    s.auto_status_done = true;
    s.safe_phase = SafePhase::CheckingStatus;
    w.start_script(s.safe_reply, guard_list_script());
  }
  if (std::optional<api::ApiResult> reply = s.path_reply.take()) {
    s.path_result = path_check_summary(*reply);
    log::write(log::Level::Info, log_module, "pot po spremembi: " + s.path_result->text);
  }
  // Waits until no script is running, so the path is tested after the arming reply has come. It
  // does not start in the last second or later, when the rollback may already be changing the
  // result; a guard without a deadline is allowed.
  if (guard_open(s) && !script_running(s) && s.device_answers == Reachability::Answering && !s.path_check_started &&
      !s.path_reply.busy() && (!remaining || *remaining >= 1)) {
    // An address without http(s) gives no host: the test repeats next frame.
    if (auto host = present::server_host(server_address)) {
      s.path_check_started = true;
      w.start_path_check(s.path_reply, std::move(host->first), host->second);
    }
  }
  return again;
}

// ---- buttons ----

void press_arm(SafeChangeState& s, Workers& w, Clock::time_point now, const std::string& label) {
  // The first failed check gives the message, and a refusal leaves the current guard and phase
  // alone.
  const char* refusal = nullptr;
  if (!device::is_guard_id(label)) refusal = "Oznaka varovalke ni veljavna.";
  else if (s.confirm_minutes < 2 || s.confirm_minutes > 60) refusal = "Čas za potrditev je od 2 do 60 minut.";
  else if (present::trim_white(s.change_script).empty()) refusal = "Vpišite spremembo.";
  else if (present::trim_white(s.rollback_script).empty())
    refusal = "Vpišite, kako se sprememba povrne. Brez tega varovalka ne pomaga.";
  else if (char_count(s.change_script) + char_count(s.rollback_script) > max_script_chars)
    refusal = "Skripti sta skupaj predolgi (največ 18.000 znakov).";
  if (refusal) {
    s.safe_output = refusal;
    return;
  }
  std::string script = guard_setup_script(label, s.confirm_minutes, s.change_script, s.rollback_script);
  log::write(log::Level::Info, log_module,
             "varovalka " + label + ": " + std::to_string(s.confirm_minutes) + " min, sprememba " +
                 std::to_string(char_count(s.change_script)) + " znakov, povrnitev " +
                 std::to_string(char_count(s.rollback_script)) + " znakov");
  s.guard_label = label;
  // Counted from the press, while the device counts from its own clock when it registers the task,
  // so the countdown here ends slightly before the real rollback.
  s.rollback_deadline = now + std::chrono::minutes(s.confirm_minutes);
  s.safe_phase = SafePhase::Arming;
  s.auto_status_done = false;
  s.path_check_started = false;
  s.path_result.reset();
  // A path check still running for the guard before ran before this change: its answer is not this guard's.
  s.path_reply.drop();
  // Holds back the path check and the automatic status until a probe result is taken; clearing the
  // last probe time removes the 5 s wait.
  s.device_answers = Reachability::Pending;
  s.last_probe_at.reset();
  s.safe_output.clear();
  w.start_safe_script(s.safe_reply, std::move(script));
}

// The guard is closed when the reply arrives, not here, so after a failed request the button can
// be pressed again.
void press_keep(SafeChangeState& s, Workers& w) {
  if (!valid_label(s)) return;
  log::write(log::Level::Info, log_module, "varovalka " + *s.guard_label + ": potrjena");
  s.safe_phase = SafePhase::Confirming;
  w.start_script(s.safe_reply, guard_confirm_script(*s.guard_label));
}

// Like keep, leaves the guard open until the device replies; the script itself may wait for the
// rollback to finish.
void press_roll_back_now(SafeChangeState& s, Workers& w) {
  if (!valid_label(s)) return;
  log::write(log::Level::Info, log_module, "varovalka " + *s.guard_label + ": povrnitev takoj");
  s.safe_phase = SafePhase::RollingBack;
  w.start_script(s.safe_reply, guard_trigger_script(*s.guard_label));
}

// Needs no label, so it also works when this console holds no guard.
void press_status(SafeChangeState& s, Workers& w) {
  s.safe_phase = SafePhase::CheckingStatus;
  w.start_script(s.safe_reply, guard_list_script());
}

// Starts nothing itself: run_frame begins the check once its conditions hold, which include an
// open guard.
void press_path_again(SafeChangeState& s) {
  s.path_check_started = false;
  s.path_result.reset();
}

// ---- texts ----

std::string countdown_text(const SafeChangeState& s, Clock::time_point now) {
  const std::optional<std::int64_t> remaining = remaining_seconds(s, now);
  if (!remaining) return "Varovalka je nastavljena";
  if (*remaining == 0) return "Čas je potekel: povrnitev se izvaja ali je končana";
  const std::int64_t sec = *remaining % 60;
  // 65 seconds left reads "1:05"; the added zero keeps the seconds at two digits.
  return "Povrnitev čez " + std::to_string(*remaining / 60) + ":" + (sec < 10 ? "0" : "") + std::to_string(sec);
}

std::string_view answers_text(Reachability r) {
  switch (r) {
    case Reachability::NotAnswering: return "Naprava ne odgovarja: povrnitev bo samodejna";
    case Reachability::Answering: return "Naprava odgovarja";
    case Reachability::Pending: break;
  }
  return "Preverjam, ali naprava odgovarja …";
}

std::string path_line_text(const SafeChangeState& s) {
  // Tested before the result, so the line shows that a check is running even if an older result is
  // still stored.
  if (s.path_reply.busy()) return "Preverjam pot do strežnika (DNS, TCP, TLS) …";
  if (!s.path_result) return "Pot do strežnika se preveri sama, ko naprava odgovori.";
  return "Pot do strežnika po spremembi: " + s.path_result->text;
}

}  // namespace vv::safe_change
