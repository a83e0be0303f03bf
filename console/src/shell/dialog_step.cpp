/*
 * Runs one confirmed dialog's job at a time on a worker thread. Each frame first polls the running
 * job's channel without blocking, and draws the slot's dialog only when no job runs. A confirmed
 * dialog's factory makes the job, whose tagged reply a later frame returns to the caller.
 */
#include "shell/dialog_step.h"

#include <utility>

#include "base/worker.h"
#include "kit/dialog.h"

namespace vv::shell {
namespace {

void start_job(DialogRunner& runner, JobBox job, std::string tag, HWND window) {
  // Never joined: the reply goes over the channel, which outlives a closed window.
  auto started = vv::start_worker<JobReply>("", window, [job = std::move(job), tag](Answer<JobReply> answer) mutable {
    api::ApiResult result = job->run();
    // Destroyed before the reply is sent, so nothing the job holds outlives its answer.
    job.reset();
    answer.send(JobReply{std::move(tag), std::move(result)});
  });
  if (started) {
    runner.running = std::move(started->channel);
    return;
  }
  // A failed start is answered over a channel too, so the caller handles it by tag like any job
  // error. The lambda copied the tag, so it is still intact here.
  auto channel = make_channel<JobReply>();
  channel->send(JobReply{std::move(tag), api::plain_error("Opravila ni bilo mogoče zagnati.")});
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
  // The slot is emptied before the factory runs; on cancellation the factory and its argument die
  // with this local.
  DialogSlot done = std::exchange(runner.slot, DialogSlot{});
  if (outcome == kit::dialog_confirmed && done.job_factory) {
    start_job(runner, done.job_factory(std::move(done.job_argument)), std::move(done.job_tag),
              ui.renderer.window);
    ui.repaint = true;  // a job that failed to start has its reply waiting already
  }
  return std::nullopt;
}

}  // namespace vv::shell
