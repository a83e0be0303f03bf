#include "shell/update_prompt.h"

#include <cstdlib>
#include <optional>

#include "base/worker.h"
#include "kit/toasts.h"
#include "update/update.h"

namespace vv::shell {

UpdatePrompt new_update_prompt(std::chrono::steady_clock::time_point opened) {
  return UpdatePrompt{opened + update_check_interval};
}

bool periodic_update_check(UpdatePrompt& p, const api::Client& client, std::chrono::steady_clock::time_point now) {
  if (now < p.check_at) return false;
  p.check_at = now + update_check_interval;
  // Never joined; it holds its own reference to the client. Without a thread the next period tries again.
  (void)start_detached("", [client] { update::check_thread(client); });
  return true;
}

void install_pending_update(kit::Ui& ui, UpdatePrompt& p) {
  if (!p.install_pending) return;
  // Never waits for the folder lock: a background check may hold it for a long download.
  const std::optional<bool> installed = update::try_install_staged();
  if (!installed) return;
  p.install_pending = false;
  if (*installed) std::exit(0);  // the new program has started
  kit::toast(ui, kit::ToastKind::Error,
             update::exe_dir_writable()
                 ? "Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite."
                 : "Ta reriziv je nameščena v mapi, kjer se ne more sama posodobiti. Zaženite namestitveni program "
                   "Velostran Vuvi (»Namesti konzolo«): konzolo bo namestil na pravo mesto in odslej se posodablja "
                   "sama.");
}

}  // namespace vv::shell
