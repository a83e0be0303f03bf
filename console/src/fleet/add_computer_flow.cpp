/*
 * Leads the add-computer dialog through its stages. start_add_computer starts the customer fetch
 * and offers a loading state; step_flow takes the reply and replaces that state with the form; the
 * confirmed form yields a job, whose reply link_created turns into the final dialog.
 */
#include "fleet/add_computer_flow.h"

#include <utility>
#include <vector>

#include "fleet/add_computer.h"
#include "kit/toasts.h"
#include "pages/request_workers.h"

namespace vv::fleet {
namespace {

// The created install code or link, shown once in a dialog (never a toast: toasts are logged).
std::optional<kit::Dialog> link_created(kit::Ui&, pages::DialogEffects&, const nlohmann::json& reply) {
  return enrollment_result_text(reply);
}

}  // namespace

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx,
                             AddComputerLoading d) {
  // A failed fetch says why; a reply that is no list opens the form with "(brez)" only.
  pages::DialogState next;
  const std::optional<nlohmann::json> reply = pages::take_flow_reply(ui, fx, d, d.customers, next);
  // Without a reply to use, the state that take_flow_reply put into next decides how the flow goes
  // on.
  if (!reply) return next;
  std::vector<nlohmann::json> customers;
  if (reply->is_array()) customers.assign(reply->begin(), reply->end());
  return open_add_computer_dialog(ctx.client, customers);
}

pages::DialogState open_add_computer_dialog(const api::Client& client, std::span<const nlohmann::json> customers) {
  // The maker keeps its own client, because it is called with the confirmed form, long after this
  // function has returned.
  pages::JobMaker maker = [client](const kit::Dialog& form) { return make_install_link_job(client, form.fields); };
  return pages::dialog::JobConfirm{add_computer_dialog(customers), std::move(maker), install_job_kind, link_created};
}

void start_add_computer(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx) {
  // Checks both stages, the loading state and the open form. A JobConfirm of another kind does not
  // count, hence the comparison with install_job_kind.
  if (pages::slot_holds<AddComputerLoading>(slot, [](const AddComputerLoading&) { return true; }) ||
      pages::slot_holds<pages::dialog::JobConfirm>(slot, [](const pages::dialog::JobConfirm& j) {
        return j.kind == install_job_kind;
      }))
    return;
  AddComputerLoading loading;
  const Status started = start_request(loading.customers, ctx.window, [client = ctx.client]() mutable {
    return pages::fetch_customers_thread(std::move(client));
  });
  // The state is offered only after the request has started, so a failed start shows a toast and
  // leaves the slot as it was.
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  pages::offer_dialog_state(slot, std::move(loading));
}

}  // namespace vv::fleet
