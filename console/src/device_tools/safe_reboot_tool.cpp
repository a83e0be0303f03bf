// The safe reboot's drawer: replies first, then the waiting's step, then the
// head, the permission line and the stage's own lines and buttons.
#include <string>

#include "checks/check_catalogue.h"
#include "checks/check_runs.h"
#include "checks/status_lines.h"
#include "device/agent_command.h"
#include "device_tools/safe_reboot_tool.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_view.h"
#include "kit/widgets.h"
#include "log/log.h"

namespace vv::device_tools {
namespace {

// Runs the safe reboot one frame at a time. Each frame takes a finished worker's reply, lets the
// model apply it, advances the waiting and then draws whatever stage results. The model functions
// do no work themselves: they return log lines and a RebootWork value, which write_log and
// start_work carry out. The state is shared between frames through SafeRebootState, while the
// workers get their own copies and hand back one result through their slot. Replies are taken
// before drawing, so a frame shows the new stage.
constexpr std::size_t reboot_row = 0;
constexpr const char* steps_text =
    "1. Pregled pred zagonom (kaj čaka, kdo je prijavljen, BitLocker PIN, ali se agent zažene sam) in seznam "
    "storitev, ki tečejo.\n2. Po vaši potrditvi ponovni zagon.\n3. Čakanje na vrnitev (do 20 minut) in 90 s za "
    "zagon storitev.\n4. Dokaz: zagon se je res zgodil, tečejo iste samodejne storitve, pot do strežnika dela, "
    "napake od zagona.";

// The model returns its lines without a module name, so "rebootguard" is added here for all of
// them.
void write_log(const std::vector<RebootLog>& lines) {
  for (const RebootLog& line : lines)
    log::write(line.warn ? log::Level::Warn : log::Level::Info, "rebootguard", line.text);
}

// Holds references to the drawer's arguments, so it must not outlive one draw call. Only the
// device id is an owned copy.
struct Tool {
  kit::Ui& ui;
  SafeRebootState& s;
  const api::Client& client;
  std::string device_id;
};

// A worker that cannot start counts as its failure.
template <class F>
void start_into(Tool& t, Pending<api::ApiResult>& slot, RebootTime now, F work) {
  // The model has already asked for this work, and without a worker no reply would follow. The
  // start error is therefore applied as an ordinary reply in the same frame, with the same clock
  // value.
  if (const Status started = start_request(slot, t.ui.renderer.window, std::move(work)); !started)
    write_log(apply_reboot_reply(t.s, api::ApiResult(started.error()), t.device_id, now));
}

void start_work(Tool& t, RebootWork work, RebootTime now) {
  // The lambdas below copy these two values, because a worker can still run after this frame's
  // Tool is gone. They are mutable so that their copies can be moved into the thread function.
  api::Client client = t.client;
  std::string id = t.device_id;
  switch (work) {
    case RebootWork::PreCheck:
      start_into(t, t.s.worker, now, [client, id, body = std::string(checks::check_body("pred-zagonom"))]() mutable {
        return reboot_precheck_thread(std::move(client), std::move(id), std::move(body));
      });
      break;
    case RebootWork::Command:
      start_into(t, t.s.worker, now, [client, id]() mutable {
        return reboot_command_thread(std::move(client), std::move(id));
      });
      break;
    case RebootWork::Probe:
      // A probe that cannot start is tried again after the next gap.
      (void)start_request(t.s.probe_worker, t.ui.renderer.window, [client, id]() mutable {
        return device::agent_probe_thread(std::move(client), std::move(id));
      });
      break;
    case RebootWork::PostCheck: {
      // Without a client there is no server address to test. The empty optional makes
      // reboot_postcheck_thread skip the path script and return an empty "path" list.
      auto server = client ? checks::script_server(client->base) : std::nullopt;
      start_into(t, t.s.worker, now,
                 [client, id, after = std::string(checks::check_body("po-zagonu")),
                  path = std::string(checks::check_body("pot")), server]() mutable {
                   return reboot_postcheck_thread(std::move(client), std::move(id), std::move(after),
                                                  std::move(path), std::move(server));
                 });
      break;
    }
    case RebootWork::None:
      break;
  }
}

float status_line(kit::Ui& ui, std::string_view text, float x, float y, float width, bool spin) {
  // The spinner is drawn over the left end of the text, which is why the callers that ask for it
  // pass a text starting with spaces. The returned height includes a 10 unit gap below the line.
  if (spin) kit::spinner(ui, x + 10, y + 10, 8, ui.palette.accent_text);
  return paragraph(ui, text, x, y, width, 12.5f, 400, ui.palette.text_muted) + 10;
}

}  // namespace

// Sending and Waiting count even when no slot is busy. Between two probes, with a gap of 8 s,
// nothing runs, yet frames must go on because only the drawer calls advance_waiting.
bool safe_reboot_busy(const SafeRebootState& s) {
  return s.worker.busy() || s.probe_worker.busy() || s.note_save.busy() || s.stage == RebootStage::Sending ||
         s.stage == RebootStage::Waiting;
}

float draw_safe_reboot_tool(kit::Ui& ui, SafeRebootState& state, const api::Client& client,
                            std::string_view device_id, std::string_view device_name, float x, float y, float width) {
  Tool t{ui, state, client, std::string(device_id)};
  // One clock value serves the whole frame, so the reply, the waiting step, the click and the
  // button label agree on whether a time limit has passed.
  const RebootTime now = RebootClock::now();
  const bool may_script = api::has_permission(client, "devices.script");
  const bool may_reboot = api::has_permission(client, "devices.reboot");
  poll_save_note(ui, state.note_save);
  // Applied before the Waiting test below, so a reply that moves the stage to Waiting gets its
  // first waiting step in the same frame.
  if (std::optional<api::ApiResult> reply = state.worker.take())
    write_log(apply_reboot_reply(state, *reply, t.device_id, now));
  if (state.stage == RebootStage::Waiting) {
    // Three cases reach the model: empty means no probe has finished, false means one finished
    // with an error, and true means the agent answered.
    std::optional<bool> answered;
    if (std::optional<api::ApiResult> probe = state.probe_worker.take()) answered = probe->ok();
    const WaitStep step =
        advance_waiting(state, t.device_id, now, answered, state.worker.busy(), state.probe_worker.busy());
    write_log(step.log);
    start_work(t, step.work, now);
    // The waiting depends on time and not on input, so each waiting frame asks for the next one.
    kit::mark_dirty(ui);
  }

  const kit::Palette& p = ui.palette;
  // Read after the reply and the waiting step, and used for the head button. The switch further
  // down reads state.stage again, because a click on that button can change it within this frame.
  const RebootStage stage = state.stage;
  const bool startable = stage == RebootStage::Idle || stage == RebootStage::Done || stage == RebootStage::Failed;
  const ToolHead head = draw_tool_head(ui, reboot_row, x, y, width, "rb.pre", startable ? "Začni" : "",
                                       !state.worker.busy() && may_script);
  // The conditions for enabling the button are tested again with the click, so starting does not
  // depend on how the head treats a disabled button.
  if (startable && head.clicked && !state.worker.busy() && may_script) {
    // Late answers of the last run are not wanted.
    state.worker.drop();
    state.probe_worker.drop();
    // The model is cleared before the work starts. In the opposite order, a start failure applied
    // at once by start_into would be wiped out again.
    begin_precheck(state);
    start_work(t, RebootWork::PreCheck, now);
  }
  float top = head.content_top;
  if (!may_script)
    top += paragraph(ui, "Za to potrebujete pravico za zagon skript.", x, top, width, 12.5f, 400, p.warning) + 10;

  switch (state.stage) {
    case RebootStage::Idle:
      top += paragraph(ui, steps_text, x, top, width, 12.5f, 400, p.text_muted) + 10;
      if (!state.error.empty()) top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger) + 10;
      break;
    case RebootStage::PreCheck:
      top += status_line(ui, "      Pregled pred zagonom teče …", x, top, width, true);
      break;
    case RebootStage::Ready: {
      top += checks::draw_status_lines(ui, state.pre_findings, x, top, width);
      top += status_line(ui,
                         "Zapisanih " + std::to_string(running_services(state.services_before)) +
                             " storitev, ki tečejo zdaj.",
                         x, top, width, false);
      // One worker slot serves the pre-check, the command and the post-check, so both buttons wait
      // until it is free.
      const bool idle = !state.worker.busy();
      // The same button takes both clicks. The arming click yields no work, so start_work does
      // nothing; a click while armed yields Command. For example, after a first click at 10 s, one
      // at 12 s sends the command, while one at 20 s only arms again.
      if (kit::styled_button(ui, "rb.go", {x, top, 300, 36}, reboot_button_label(state, now), kit::ButtonStyle::Danger,
                             gfx::TextStyle{13, 600, 0}, idle && may_reboot) &&
          idle && may_reboot)
        start_work(t, reboot_click(state, now), now);
      if (kit::styled_button(ui, "rb.cancel", {x + 312, top, 120, 36}, "Prekliči", kit::ButtonStyle::Normal,
                             gfx::TextStyle{12.5f, 600, 0}, idle) &&
          idle)
        cancel_reboot(state);
      top += 36 + 10;
      // Frames continue while the button is armed, so its label changes back when the 6 s run out,
      // even without mouse movement.
      if (reboot_armed(state, now)) kit::mark_dirty(ui);
      break;
    }
    case RebootStage::Sending:
      top += status_line(ui, "Pošiljam ukaz za ponovni zagon …", x, top, width, false);
      break;
    case RebootStage::Waiting:
      top += status_line(ui, waiting_text(state, now), x, top, width, true);
      break;
    case RebootStage::PostCheck:
      top += status_line(ui, "      Preverjam stanje po zagonu …", x, top, width, true);
      break;
    case RebootStage::Done:
      top += checks::draw_status_lines(ui, state.result_findings, x, top, width);
      // The note is put together at the click, so its time is that of saving and not that of the
      // reboot. One save runs at a time, and its slot is separate from the worker's.
      if (kit::styled_button(ui, "rb.note", {x, top, 180, 32}, "Shrani v opombe", kit::ButtonStyle::Normal,
                             gfx::TextStyle{12.5f, 600, 0}, !state.note_save.busy()) &&
          !state.note_save.busy())
        start_save_note(ui, state.note_save, ui.renderer.window, client, device_id,
                        reboot_note_text(device_name, format_local_time(unix_now()), state.result_findings));
      top += 32 + 10;
      break;
    case RebootStage::Failed:
      top += paragraph(ui, state.error, x, top, width, 12.5f, 400, p.danger) + 10;
      break;
  }
  // The height used, including the gap below the last element, so the caller can place what
  // follows.
  return top - y;
}

}  // namespace vv::device_tools
