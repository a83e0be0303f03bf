#pragma once
// The safe reboot's rules apart from drawing and threads: the stages, what a
// worker's reply does to them, the two clicks, the waiting for the computer
// on a monotonic clock the caller passes in, the proof and the note. Pure
// logic: the drawer starts the workers the functions ask for and writes the
// log lines they return.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "device_tools/findings_json.h"

namespace vv::device_tools {

using RebootClock = std::chrono::steady_clock;
using RebootTime = RebootClock::time_point;

enum class RebootStage : std::uint8_t {
  Idle = 0,
  PreCheck = 1,
  Ready = 2,
  Sending = 3,
  Waiting = 4,
  PostCheck = 5,
  Done = 6,
  Failed = 9,
};

// The tool's data; the worker slots live beside it in SafeRebootState.
struct RebootModel {
  std::string boot_before;
  Findings pre_findings;
  std::vector<ServiceRow> services_before;
  Findings result_findings;
  std::string error;
  std::optional<RebootTime> last_probe_at;
  std::optional<RebootTime> armed_until;
  std::optional<RebootTime> command_at;
  std::optional<RebootTime> back_at;
  bool went_down = false;
  RebootStage stage = RebootStage::Idle;
};

inline constexpr int arm_seconds = 6;
inline constexpr int probe_gap_seconds = 8;
inline constexpr int quiet_return_seconds = 150;  // a probe that never failed counts as a return after this
inline constexpr int return_limit_seconds = 1200;
inline constexpr int services_start_seconds = 90;

inline constexpr std::string_view boot_time_script =
    "$os = Get-WmiObject Win32_OperatingSystem\nKx 'INFO' 'boot' ('' + $os.LastBootUpTime)\n";
inline constexpr std::string_view no_return_text =
    "Računalnik se v 20 minutah ni vrnil. Preverite po vrsti: ali se morda še nameščajo posodobitve, ali ob zagonu "
    "čaka na PIN BitLockerja ali izbiro sistema, ali ima elektriko in omrežje (Wake-on-LAN v zavihku Pregled). Če "
    "nič ne pomaga, je potreben obisk.";

// Work the drawer starts for the model.
enum class RebootWork : std::uint8_t { None, PreCheck, Command, Probe, PostCheck };

struct RebootLog {
  bool warn = false;
  std::string text;  // without the module
  bool operator==(const RebootLog&) const = default;
};

// "Začni": everything cleared, the pre-check runs.
void begin_precheck(RebootModel& m);

// The pre-check, command or post-check worker's one reply, applied in the
// stage it was started in; a success in another stage is dropped.
std::vector<RebootLog> apply_reboot_reply(RebootModel& m, const api::ApiResult& reply, std::string_view device_id,
                                          RebootTime now);

bool reboot_armed(const RebootModel& m, RebootTime now);
// The reboot button: the first click arms it for 6 s, a click while armed
// sends the command (Command).
RebootWork reboot_click(RebootModel& m, RebootTime now);
// "Prekliči" in Ready.
void cancel_reboot(RebootModel& m);

// One frame of the waiting: the probe's answer when one came (true: it
// answered), whether a worker or a probe still runs; the work to start.
struct WaitStep {
  RebootWork work = RebootWork::None;
  std::vector<RebootLog> log;
};
WaitStep advance_waiting(RebootModel& m, std::string_view device_id, RebootTime now,
                         std::optional<bool> probe_answered, bool worker_busy, bool probe_busy);

// The boot time in a check's findings: the detail of the first titled "boot".
std::string boot_time_of(const Findings& findings);

// The services that ran before and do not now, as findings.
Findings compare_services(const std::vector<ServiceRow>& before, const nlohmann::json& svc_now);
// The whole proof from the post-check's object.
Findings build_reboot_proof(const RebootModel& m, const nlohmann::json& post);

// The status line of the waiting stage ("      Čakam …").
std::string waiting_text(const RebootModel& m, RebootTime now);
std::string reboot_button_label(const RebootModel& m, RebootTime now);
std::size_t running_services(const std::vector<ServiceRow>& rows);

// "Varen ponovni zagon {name} ({time}):\n" and one "[level] title: detail\n" per finding.
std::string reboot_note_text(std::string_view device_name, std::string_view time_text, const Findings& findings);

}  // namespace vv::device_tools
