#include "shell/dialog_step.h"

#include <windows.h>

#include <system_error>
#include <thread>
#include <utility>

#include "kit/dialog.h"

namespace vv::shell {
namespace {

void start_job(DialogRunner& runner, JobBox job, std::string tag, HWND window) {
  auto channel = make_channel<JobReply>();
  try {
    // Never joined: the reply goes over the channel, which outlives a closed window.
    std::thread([job = std::move(job), tag, channel, window]() mutable {
      api::ApiResult result = job->run();
      job.reset();
      channel->send(JobReply{tag, std::move(result)});
      PostMessageW(window, WM_APP, 0, 0);
    }).detach();
  } catch (const std::system_error&) {
    channel->send(JobReply{std::move(tag), api::plain_error("Opravila ni bilo mogoče zagnati.")});
  }
  runner.running = std::move(channel);
}

}  // namespace

std::optional<JobReply> dialog_step(kit::Ui& ui, DialogRunner& runner) {
  if (runner.running) {
    std::optional<JobReply> reply = runner.running->try_recv();
    if (reply) runner.running.reset();
    return reply;
  }
  if (!runner.slot.dialog) return std::nullopt;
  const kit::DialogOutcome outcome = kit::run_modal_dialog(ui, *runner.slot.dialog);
  if (outcome == kit::dialog_open) return std::nullopt;
  DialogSlot done = std::exchange(runner.slot, DialogSlot{});
  if (outcome == kit::dialog_confirmed && done.job_factory) {
    start_job(runner, done.job_factory(std::move(done.job_argument)), std::move(done.job_tag),
              ui.renderer.window);
    ui.repaint = true;  // a job that failed to start has its reply waiting already
  }
  return std::nullopt;
}

}  // namespace vv::shell
