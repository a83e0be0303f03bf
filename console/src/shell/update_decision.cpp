/*
 * Decides on each call whether a staged update is asked about, announced, counted down or
 * installed, and words the messages for it. The countdown passed in is the only memory between
 * calls: while its start is set, the staged version is not looked at, and the announced version
 * keeps the same prompt or error from coming twice. Clock, sessions and folder access arrive as
 * facts, so the same input gives the same step.
 */
#include "shell/update_decision.h"

#include "base/product.h"

namespace vv::shell {

UpdateDecision decide_update(UpdateCountdown& c, const UpdateFacts& f) {
  if (c.restart_at) {
    if (f.now - *c.restart_at <= update_notice) return {};
    // The installation ends the process: it waits for a dialog or a request on screen to finish.
    if (!f.slot_idle) return {};
    // Cleared before the sessions are counted: one opened during the notice cancels the
    // installation instead of delaying it.
    c.restart_at.reset();
    if (f.sessions == 0) return {UpdateStep::Install, {}, false};
    return {};
  }
  if (!f.staged) return {};
  const std::string& v = *f.staged;
  if (f.sessions > 0) {
    // A busy slot leaves the version unannounced, so the prompt comes on a later call.
    if (c.announced == v || !f.slot_idle) return {};
    c.announced = v;
    return {UpdateStep::Prompt, v, false};
  }
  if (f.writable) {
    c.restart_at = f.now;
    return {UpdateStep::Countdown, v, true};
  }
  // For an unwritable folder, the first call with a version reports it and the next one with the
  // same version only takes it.
  if (c.announced == v) return {UpdateStep::Dropped, v, true};
  c.announced = v;
  return {UpdateStep::NotWritable, v, true};
}

std::string update_prompt_text(const std::string& staged) {
  return "Na voljo je nova različica konzole " + staged + " (imate " + std::string(program_version) +
         ").\n\nPosodobim zdaj? Odprte seje se bodo prekinile. Če izberete »Prekliči«, se reriziv posodobi sama, ko "
         "zaprete seje.";
}

std::string update_countdown_text(const std::string& version) {
  return "Nova različica konzole " + version + ": čez 10 sekund se reriziv sama posodobi in znova zažene.";
}

std::string update_not_writable_text(const std::string& version) {
  return "Na voljo je reriziv " + version +
         ", a se v tej mapi ne more sama posodobiti. Zaženite namestitveni program Velostran Vuvi (»Namesti "
         "konzolo«).";
}

std::string update_install_failed_text(bool writable) {
  return writable ? "Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite."
                  : "Ta reriziv je nameščena v mapi, kjer se ne more sama posodobiti. Zaženite namestitveni program "
                    "Velostran Vuvi (»Namesti konzolo«): konzolo bo namestil na pravo mesto in odslej se posodablja "
                    "sama.";
}

}  // namespace vv::shell
